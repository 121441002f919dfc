/*
 * Gathers the children that take part in a layout, passes them to the derived class's Layout and
 * then notifies onReposition if it is set.
 */
#include "platform/ui/UILayoutGroup.h"

#include <algorithm>

#include "platform/ui/UIFields.h"

namespace Platform {

std::vector<GameObject*> UILayoutGroup::GetChildList() const {
  std::vector<GameObject*> list;
  for (const auto& ch : gameObject()->children())
    if (!ch->IsDestroying() && (!hideInactive || ch->activeSelf())) list.push_back(ch.get());
  // Stable, so children with equal names keep their child order.
  if (sorting == Sorting::Alphabetic)
    std::stable_sort(list.begin(), list.end(), [](GameObject* a, GameObject* b) { return a->name() < b->name(); });
  return list;
}

void UILayoutGroup::Reposition() {
  // Cleared first, so a request made during the layout or callback survives until the next Update.
  repositionNow = false;
  Layout(GetChildList());
  if (onReposition) onReposition();
}

void UILayoutGroup::Deserialize(const nlohmann::json& f, TemplateContext&) {
  UIFields::ReadEnum(f, "sorting", sorting);
  UIFields::Read(f, "hideInactive", hideInactive);
}

}  // namespace Platform
