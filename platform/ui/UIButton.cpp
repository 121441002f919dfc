/*
 * Turns a click on an object into handler calls. UIEvents::Click checks the object and its
 * collider, clicks its toggles and then runs the onClick delegates of its buttons. A delegate
 * calls its own callback or else a method registered by name in UIMethods.
 */
#include "platform/ui/UIButton.h"

#include <exception>

#include "platform/engine/Console.h"
#include "platform/ui/UIFields.h"
#include "platform/ui/UIToggle.h"

namespace Platform {
namespace {
struct Entry {
  std::string name;
  // Tells whether a target fits this entry, so different component types can register the same
  // name.
  std::function<bool(Component&)> accepts;
  UIMethods::Method method;
};
std::vector<Entry>& Entries() {
  static std::vector<Entry> e;
  return e;
}
}  // namespace

UIButton* UIButton::current = nullptr;

void UIMethods::Add(const std::string& name, std::function<bool(Component&)> accepts, Method method) {
  Entries().push_back({name, std::move(accepts), std::move(method)});
}

// The pointer leads into the registration vector, so use it before the next Add.
const UIMethods::Method* UIMethods::Find(Component& target, const std::string& name) {
  // Latest registration first, so a type may re-register a name.
  for (auto it = Entries().rbegin(); it != Entries().rend(); ++it)
    if (it->name == name && it->accepts(target)) return &it->method;
  return nullptr;
}

bool UIEventDelegate::Execute(GameObject* sender) const {
  // A callback wins over target and method name; false means nothing was run, because the target
  // is gone or no method matches.
  if (callback) {
    callback();
    return true;
  }
  Component* t = target.Get();
  if (!t || t->IsDestroying()) return false;
  const UIMethods::Method* m = UIMethods::Find(*t, methodName);
  if (!m) return false;
  (*m)(*t, sender);
  return true;
}

void UIButton::RemapReferences(const Remapper& r) {
  for (auto& d : onClick) r(d.target);
}

void UIButton::Deserialize(const nlohmann::json& f, TemplateContext& ctx) {
  UIFields::Read(f, "isEnabled", isEnabled);
  UIFields::ReadColor(f, "defaultColor", defaultColor);
  UIFields::ReadColor(f, "hover", hover);
  UIFields::ReadColor(f, "pressed", pressed);
  UIFields::ReadColor(f, "disabledColor", disabledColor);
  UIFields::ReadDelegates(f, "onClick", onClick, ctx);
}

namespace detail {
// Catches what a handler throws and reports it under the given label, so the caller goes on; a
// false result from Execute is not reported.
void ExecuteReporting(const UIEventDelegate& d, GameObject* sender, const char* what) {
  try {
    d.Execute(sender);
  } catch (const std::exception& e) {
    Console::Error(std::string(what) + " failed: " + e.what());
  } catch (...) {
    Console::Error(std::string(what) + " failed");
  }
}
}  // namespace detail

bool UIEvents::Click(GameObject* obj) {
  if (!obj || obj->IsDestroying() || !obj->activeInHierarchy()) return false;
  auto* collider = obj->GetComponent<UIBoxCollider>();
  if (!collider || !collider->enabled()) return false;
  // Handles: handlers may add or destroy components.
  std::vector<Handle<UIToggle>> toggles;
  std::vector<Handle<UIButton>> buttons;
  for (const auto& c : obj->components()) {
    if (c->IsDestroying()) continue;
    if (auto* t = dynamic_cast<UIToggle*>(c.get())) toggles.emplace_back(t);
    if (auto* b = dynamic_cast<UIButton*>(c.get())) buttons.emplace_back(b);
  }
  // The enabled state is read now rather than when collected, so a handler can switch off a
  // component that comes later.
  for (const auto& t : toggles)
    if (t && t->enabled()) t->Click();
  for (const auto& b : buttons)
    if (b && b->enabled() && b->isEnabled) RunHandlers(UIButton::current, b.Get(), b->onClick, "click handler");
  // True means the object took the click, even with no toggle or button to run.
  return true;
}

}  // namespace Platform
