/*
 * Routes clicks and calls through Set, which stores the value, updates the active sprite, turns
 * off the rest of the group and then runs the handlers. Deserialize writes the value directly, so
 * loading runs no handlers.
 */
#include "platform/ui/UIToggle.h"

#include "platform/ui/UIFields.h"

namespace Platform {

UIToggle* UIToggle::current = nullptr;

void UIToggle::Set(bool on, bool notify) {
  if (on == value_) return;
  value_ = on;
  if (auto* s = activeSprite.Get()) s->SetEnabled(on);
  if (on && group != 0 && gameObject()) {
    // The other toggles of the group in this tree go off.
    GameObject* top = gameObject();
    while (top->parent()) top = top->parent();
    // The nested Set(false) skips this block, so the recursion goes one level deep. The handlers
    // of the toggles turned off run before this toggle's own.
    for (UIToggle* t : top->GetComponentsInChildren<UIToggle>())
      if (t != this && t->group == group) t->Set(false, notify);
  }
  if (notify) RunHandlers(current, this, onChange, "toggle handler");
}

void UIToggle::Click() {
  if (group != 0 && value_) return;  // a radio button stays on
  Set(!value_);
}

void UIToggle::RemapReferences(const Remapper& r) {
  r(activeSprite);
  for (auto& d : onChange) r(d.target);
}

void UIToggle::Deserialize(const nlohmann::json& f, TemplateContext& ctx) {
  UIFields::Read(f, "group", group);
  UIFields::ReadRef(f, "activeSprite", activeSprite, ctx);
  UIFields::Read(f, "value", value_);
  UIFields::ReadDelegates(f, "onChange", onChange, ctx);
}

}  // namespace Platform
