#pragma once
// The few pieces every start screen box is made of: a captioned button, the
// support button, closing a box from its own button. Buttons never close
// their box by themselves; their callbacks do, through Close.
#include <string>
#include <type_traits>
#include <utility>

#include "bridge/AIhelpService.h"
#include "platform/engine/Object.h"
#include "platform/ui/UIWidget.h"
#include "startup/HybridUI_MessageBox.h"
#include "startup/Multilanguage.h"

namespace SorvaHybrid::StartBoxes {

inline HybridUI_MessageBox* BoxOf(HybridUI_MessageBox* box) { return box; }
inline HybridUI_MessageBox* BoxOf(HybridUI_MessageBox& box) { return &box; }
inline HybridUI_MessageBox* BoxOf(const Platform::Handle<HybridUI_MessageBox>& box) { return box.Get(); }

// Destroys the box's root object (at the end of the frame).
template <class B>
void Close(B&& box) {
  if (auto* b = BoxOf(std::forward<B>(box)); b && b->gameObject()) Platform::Object::Destroy(b->gameObject());
}

// A button whose caption is the start-up text of `key`; `action` takes the box.
template <class F>
ButtonInfo Button(ButtonColor color, const std::string& key, F action) {
  ButtonInfo info;
  info.BGColor = color;
  info.Text = Multilanguage::GetString(key);
  info.Callback = std::move(action);
  return info;
}

// Opens the support FAQ screen; the box stays open.
inline ButtonInfo ContactOfficial() {
  return Button(ButtonColor::Blue, "ContactOfficial",
                [](auto&&) { SorvaHot::AIhelpService::Instance().ShowFAQs("", "", "", "", "", ""); });
}

// Boxes are shown at their template's size.
inline void SetUnitScale(Platform::GameObject& obj) { Platform::UITransformOf(&obj).localScale = {1, 1, 1}; }

}  // namespace SorvaHybrid::StartBoxes
