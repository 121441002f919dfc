#include "platform/ui/UIButton.h"

#include <exception>

#include "platform/engine/Console.h"
#include "platform/ui/UIFields.h"

namespace Platform {
namespace {
struct Entry {
  std::string name;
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

const UIMethods::Method* UIMethods::Find(Component& target, const std::string& name) {
  // Latest registration first, so a type may re-register a name.
  for (auto it = Entries().rbegin(); it != Entries().rend(); ++it)
    if (it->name == name && it->accepts(target)) return &it->method;
  return nullptr;
}

bool UIEventDelegate::Execute(GameObject* sender) const {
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
  if (auto it = f.find("onClick"); it != f.end()) {
    onClick.clear();
    for (const auto& d : *it) {
      UIEventDelegate del;
      UIFields::ReadRef(d, "target", del.target, ctx);
      UIFields::Read(d, "method", del.methodName);
      onClick.push_back(std::move(del));
    }
  }
}

bool UIEvents::Click(GameObject* obj) {
  if (!obj || obj->IsDestroying() || !obj->activeInHierarchy()) return false;
  auto* collider = obj->GetComponent<UIBoxCollider>();
  if (!collider || !collider->enabled()) return false;
  Handle<GameObject> sender(obj);
  std::vector<Handle<UIButton>> buttons;  // handlers may add or destroy components
  for (const auto& c : obj->components())
    if (auto* b = dynamic_cast<UIButton*>(c.get()); b && !b->IsDestroying()) buttons.emplace_back(b);
  for (const Handle<UIButton>& hb : buttons) {
    UIButton* b = hb.Get();
    if (!b || !b->enabled() || !b->isEnabled) continue;
    const auto handlers = b->onClick;  // a handler may change the list
    for (const auto& d : handlers) {
      if (!hb || !sender) break;
      UIButton* previous = std::exchange(UIButton::current, hb.Get());
      try {
        d.Execute(sender.Get());
      } catch (const std::exception& e) {
        Console::Error(std::string("click handler failed: ") + e.what());
      } catch (...) {
        Console::Error("click handler failed");
      }
      UIButton::current = previous;
    }
  }
  return true;
}

}  // namespace Platform
