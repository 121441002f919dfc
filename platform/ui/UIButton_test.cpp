/*
 * Checks button clicks from template loading to handler execution: component types and methods are
 * registered by name, a template binds a button to them, and UIEvents::Click runs the bound list.
 * The cases cover which switches stop a click, how copying a hierarchy redirects its handlers, and
 * what happens when a handler throws. Each test creates a Player before it makes any game object.
 */
#include "platform/ui/UIButton.h"

#include <gtest/gtest.h>

#include "platform/engine/Console.h"
#include "platform/engine/Player.h"
#include "platform/engine/Template.h"
#include "platform/ui/UIToolkit.h"

using namespace Platform;

namespace {
class Counter : public MonoBehaviour {
 public:
  SORVA_COMPONENT(Counter)
  int clicks = 0;
  std::string lastSender;
  void OnPress(GameObject* sender) {
    ++clicks;
    lastSender = sender ? sender->name() : "";
  }
  // Sets -1, a value that neither the initial 0 nor a counted press can give, so the test can tell
  // that this method ran.
  void Reset() { clicks = -1; }
};
}  // namespace

TEST(ButtonClick, ColliderAndStateGateTheBoundHandler) {
  Player player;
  UIToolkit::RegisterComponents();
  ComponentRegistry::Register<Counter>("Counter");
  UIMethods::Register<Counter>("OnPress", &Counter::OnPress);
  auto root = TemplateLoader::Instantiate(std::string(R"({"name": "Root",
    "components": [{"type": "Counter", "id": "counter"}],
    "children": [{"name": "Btn", "id": "btn", "components": [
      {"type": "UIBoxCollider"},
      {"type": "UIButton", "fields": {"onClick": [{"target": {"$ref": "counter"}, "method": "OnPress"}]}}]}]})"));
  ASSERT_TRUE(root);
  auto* counter = root->GetComponent<Counter>();
  // The copy's handler points at the copy's counter, not the original's.
  GameObject* copy = GameObject::Instantiate(root.Get());
  GameObject* btn = copy->FindChild("Btn");
  auto* collider = btn->GetComponent<UIBoxCollider>();
  auto* button = btn->GetComponent<UIButton>();

  struct Case {
    const char* what;
    std::function<void()> set;
    bool delivered;
  } cases[] = {
      {"enabled", [] {}, true},
      {"collider disabled", [&] { collider->SetEnabled(false); }, false},
      {"button disabled", [&] { button->isEnabled = false; }, true},  // delivered, no handler runs
      {"object inactive", [&] { btn->SetActive(false); }, false},
  };
  int expectedClicks = 0;
  for (const auto& c : cases) {
    // One hierarchy serves all the cases, so the three switches are turned back on before c.set
    // changes one of them. Otherwise the collider disabled by the second case would also block the
    // third.
    collider->SetEnabled(true);
    button->isEnabled = true;
    btn->SetActive(true);
    c.set();
    EXPECT_EQ(UIEvents::Click(btn), c.delivered) << c.what;
    // Delivery and execution are separate: with the button disabled the click still returns true
    // but adds no press. The expected count is therefore 1 after the first case and stays 1 to the
    // end.
    if (c.delivered && button->isEnabled) ++expectedClicks;
    EXPECT_EQ(copy->GetComponent<Counter>()->clicks, expectedClicks) << c.what;
  }
  EXPECT_EQ(counter->clicks, 0);
  EXPECT_EQ(copy->GetComponent<Counter>()->lastSender, "Btn");
}

TEST(ButtonClick, MethodsWithoutASenderBindByNameToo) {
  Player player;
  UIToolkit::RegisterComponents();
  ComponentRegistry::Register<Counter>("Counter");
  UIMethods::Register<Counter>("Reset", &Counter::Reset);
  auto root = TemplateLoader::Instantiate(std::string(R"({"name": "Root",
    "components": [{"type": "Counter", "id": "counter"}, {"type": "UIBoxCollider"},
      {"type": "UIButton", "fields": {"onClick": [{"target": {"$ref": "counter"}, "method": "Reset"}]}}]})"));
  ASSERT_TRUE(root);
  ASSERT_TRUE(UIEvents::Click(root.Get()));
  EXPECT_EQ(root->GetComponent<Counter>()->clicks, -1);
}

TEST(ButtonClick, FailingHandlerIsReportedAndLaterHandlersStillRun) {
  Player player;
  Console::StartCapture();
  Console::SetEcho(false);
  auto* go = GameObject::Create("b");
  go->AddComponent<UIBoxCollider>();
  auto* button = go->AddComponent<UIButton>();
  int ran = 0;
  button->onClick.push_back({{}, "", [] { throw std::runtime_error("boom"); }});
  // An int is not a std::exception, so this handler checks that containment does not depend on the
  // thrown type.
  button->onClick.push_back({{}, "", [] { throw 7; }});
  button->onClick.push_back({{}, "", [&] { ++ran; }});
  EXPECT_TRUE(UIEvents::Click(button));
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(Console::Contains("click handler failed: boom"));
  EXPECT_EQ(UIButton::current, nullptr);
}
