#pragma once
// Buttons and their click handlers. A handler is either code (a function)
// or a method bound by name on a target component; named methods are
// registered per component type with UIMethods, so templates can bind them.
// UIEvents::Click delivers a click the way the toolkit's event handling
// does: only to an active object whose box collider is enabled.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/ui/UIWidget.h"

namespace Platform {

class UIMethods {
 public:
  // A method taking the object that sent the event.
  using Method = std::function<void(Component& target, GameObject* sender)>;
  template <class T>
  static void Register(const std::string& name, void (T::*method)(GameObject* sender)) {
    Add(name, [](Component& c) { return dynamic_cast<T*>(&c) != nullptr; },
        [method](Component& c, GameObject* sender) { (static_cast<T&>(c).*method)(sender); });
  }
  // A method that does not need the sender.
  template <class T>
  static void Register(const std::string& name, void (T::*method)()) {
    Add(name, [](Component& c) { return dynamic_cast<T*>(&c) != nullptr; },
        [method](Component& c, GameObject*) { (static_cast<T&>(c).*method)(); });
  }
  // The method `name` registered for target's type, or nullptr.
  static const Method* Find(Component& target, const std::string& name);

 private:
  static void Add(const std::string& name, std::function<bool(Component&)> accepts, Method method);
};

struct UIEventDelegate {
  Handle<Component> target;
  std::string methodName;
  std::function<void()> callback;  // used when set, instead of target and method

  // Runs the handler; false when it has nothing to run (no callback, target
  // gone, or no such method).
  bool Execute(GameObject* sender) const;
};

namespace detail {
// Executes one handler; a failure is written to the console as "<what>
// failed" and goes no further.
void ExecuteReporting(const UIEventDelegate& d, GameObject* sender, const char* what);
}  // namespace detail

// Runs handlers in order, with `current` naming the sender meanwhile. Works
// on a copy, since a handler may change the list; stops once the sender is
// destroyed.
template <class T>
void RunHandlers(T*& current, T* sender, const std::vector<UIEventDelegate>& handlers, const char* what) {
  Handle<T> self(sender);
  const auto copy = handlers;
  for (const auto& d : copy) {
    if (!self || sender->IsDestroying()) break;
    T* previous = std::exchange(current, sender);
    detail::ExecuteReporting(d, sender->gameObject(), what);
    current = previous;
  }
}

class UIButton : public MonoBehaviour {
 public:
  SORVA_COMPONENT(UIButton)
  bool isEnabled = true;
  glm::vec4 defaultColor{1, 1, 1, 1};
  glm::vec4 hover{0.88f, 0.88f, 0.88f, 1};
  glm::vec4 pressed{0.72f, 0.72f, 0.72f, 1};
  glm::vec4 disabledColor{0.5f, 0.5f, 0.5f, 1};
  std::vector<UIEventDelegate> onClick;

  // The button whose click handlers are running, else nullptr.
  static UIButton* current;

  // The colour its background shows in the current state.
  glm::vec4 stateColor() const { return isEnabled ? defaultColor : disabledColor; }

  void RemapReferences(const Remapper& r) override;
  void Deserialize(const nlohmann::json& fields, TemplateContext& ctx) override;
};

class UIEvents {
 public:
  // Clicks the object: when it is active in the hierarchy and carries an
  // enabled box collider, its enabled toggles flip and every enabled button
  // on it runs its handlers.
  // A handler that fails is reported on the console; the click still counts.
  // True when the click was delivered.
  static bool Click(GameObject* obj);
  static bool Click(UIButton* button) { return button && Click(button->gameObject()); }
};

}  // namespace Platform
