#include "startup/HybridUI_MessageBox.h"

#include "base/Format.h"
#include "base/Traversals.h"
#include "platform/ui/UIFields.h"
#include "startup/HybridUI_Button.h"
#include "startup/Multilanguage.h"

namespace SorvaHybrid {

int HybridUI_MessageBox::_showingCount = 0;

void HybridUI_MessageBox::Init(const std::string& message, const std::optional<std::vector<ButtonInfo>>& infos) {
  if (auto* m = _message.Get()) m->SetText(message);
  if (infos && !infos->empty()) {
    Traversals::Traversal(*infos, [this](int i, const ButtonInfo& info) { AddButton(i, info); });
  } else {
    ButtonInfo yes;
    yes.BGColor = ButtonColor::Blue;
    yes.Text = Multilanguage::GetString("yes");
    yes.Callback = [](HybridUI_MessageBox* box) {
      if (box) Platform::Object::Destroy(box->gameObject());
    };
    AddButton(0, yes);
  }
  if (auto* g = _buttonGrid.Get()) g->Reposition();
}

void HybridUI_MessageBox::AddButton(int index, const ButtonInfo& info) {
  Platform::GameObject* tmpl = _buttonTemplate.Get();
  Platform::UIGrid* grid = _buttonGrid.Get();
  if (!tmpl || !grid) return;
  Platform::GameObject* copy = Platform::GameObject::Instantiate(tmpl, grid->gameObject());
  copy->SetActive(true);
  Platform::UITransformOf(copy).localScale = {1, 1, 1};
  copy->SetName(SorvaHot::Format("{0:D2}", index));
  if (auto* b = copy->GetComponent<HybridUI_Button>()) b->SetData(info);
}

void HybridUI_MessageBox::OnButtonClick(HybridUI_Button* button) {
  if (!button) return;
  Platform::Handle<Platform::UIBoxCollider> collider(button->Collider());
  if (collider) collider->SetEnabled(false);
  // A copy: the action may destroy the button that holds it.
  const auto callback = button->Callback();
  if (callback) {
    try {
      callback(this);
    } catch (...) {
      // Dropped: a failing action must not break the click handling.
    }
  }
  if (auto* c = collider.Get()) c->SetEnabled(true);
}

void HybridUI_MessageBox::OnButtonClickFrom(Platform::GameObject* sender) {
  OnButtonClick(sender ? sender->GetComponent<HybridUI_Button>() : nullptr);
}

void HybridUI_MessageBox::OnEnable() {
  if (counted_) return;
  counted_ = true;
  ++_showingCount;
  if (auto* p = _panel.Get()) p->depth = _showingCount;
}

void HybridUI_MessageBox::Uncount() {
  if (!counted_) return;
  counted_ = false;
  if (_showingCount > 0) --_showingCount;
}

void HybridUI_MessageBox::OnDisable() { Uncount(); }
// Disable and destroy in one frame must count once: the flag sees to that.
void HybridUI_MessageBox::OnDestroy() { Uncount(); }

void HybridUI_MessageBox::RemapReferences(const Platform::Remapper& r) {
  r(_panel);
  r(_message);
  r(_buttonGrid);
  r(_buttonTemplate);
}

void HybridUI_MessageBox::Deserialize(const nlohmann::json& f, Platform::TemplateContext& ctx) {
  Platform::UIFields::ReadRef(f, "_panel", _panel, ctx);
  Platform::UIFields::ReadRef(f, "_message", _message, ctx);
  Platform::UIFields::ReadRef(f, "_buttonGrid", _buttonGrid, ctx);
  Platform::UIFields::ReadRef(f, "_buttonTemplate", _buttonTemplate, ctx);
}

}  // namespace SorvaHybrid
