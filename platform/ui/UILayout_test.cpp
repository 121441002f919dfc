/*
 * Exercises tables, scroll views, input fields and toggles on small object trees built in code.
 * Labels serve as cells of known size, as the input's display and as the toggles' check marks.
 * Each test creates its Player before any object, then compares positions, values or recorded
 * callbacks after each operation.
 */
#include <gtest/gtest.h>

#include "platform/engine/Player.h"
#include "platform/ui/UIInput.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITable.h"
#include "platform/ui/UIToggle.h"

using namespace Platform;

namespace {
// The label keeps its default overflow mode, which does not grow with text, so the cell measures
// exactly w by h.
GameObject* Cell(GameObject* parent, const std::string& name, float w, float h) {
  auto* go = GameObject::Create(name, parent);
  auto* label = go->AddComponent<UILabel>();
  label->width = w;
  label->height = h;
  return go;
}
float X(GameObject* go) { return UITransformOf(go).localPosition.x; }
float Y(GameObject* go) { return UITransformOf(go).localPosition.y; }
}  // namespace

// With the default columns the cells stack in one column. Padding of 5 applies above and below
// each: a takes 20 + 10, so b's row starts at -30, and b takes 40 + 10, so c's starts at -80. The
// inactive cell adds nothing.
TEST(Table, RowsAndColumnsTakeTheSizeOfTheirLargestCell) {
  Player player;
  auto* table = GameObject::Create("table")->AddComponent<UITable>();
  auto* a = Cell(table->gameObject(), "a", 50, 20);
  auto* b = Cell(table->gameObject(), "b", 80, 40);
  auto* c = Cell(table->gameObject(), "c", 60, 30);
  auto* hidden = Cell(table->gameObject(), "hidden", 10, 10);
  hidden->SetActive(false);
  table->padding = {0, 5};
  table->Reposition();
  // Centre-pivot cells: each top goes to the running y less the padding.
  EXPECT_EQ(Y(a), -15);
  EXPECT_EQ(Y(b), -30 - 5 - 20);
  EXPECT_EQ(Y(c), -80 - 5 - 15);
  EXPECT_EQ(X(a), 25);
  EXPECT_EQ(X(b), 40);

  table->columns = 2;
  table->padding = {0, 0};
  table->Reposition();
  EXPECT_EQ(X(b), 60 + 40);  // the first column is as wide as its widest cell (c: 60, a: 50)
  EXPECT_EQ(Y(b), -20);
  EXPECT_EQ(Y(c), -40 - 15);  // the first row is as high as b
  EXPECT_EQ(X(c), 30);
}

TEST(ScrollView, MovesWithinItsContentAndResetsToTheStart) {
  Player player;
  auto* view = GameObject::Create("view")->AddComponent<UIScrollView>();
  view->viewSize = {100, 100};
  auto* table = GameObject::Create("table", view->gameObject())->AddComponent<UITable>();
  for (int i = 0; i < 5; ++i) Cell(table->gameObject(), "row" + std::to_string(i), 100, 40);
  table->Reposition();
  // A non-zero start shows that scrolling adds to the view's own position: offset 30 gives y 37,
  // and a reset returns to 7, not 0.
  UITransformOf(view->gameObject()).localPosition = {0, 7, 0};
  // Five rows of 40 make 200, less the view's 100; the width fits exactly, leaving 0.
  EXPECT_EQ(view->ScrollRange(), glm::vec2(0, 100));
  view->MoveRelative({50, 30});  // vertical only
  EXPECT_EQ(view->offset(), glm::vec2(0, 30));
  EXPECT_EQ(Y(view->gameObject()), 37);
  view->MoveRelative({0, 500});
  EXPECT_EQ(view->offset(), glm::vec2(0, 100));
  // Half of the range of 100 is offset 50, plus the starting 7.
  view->SetDragAmount(0, 0.5f);
  EXPECT_EQ(Y(view->gameObject()), 57);
  view->ResetPosition();
  EXPECT_EQ(view->offset(), glm::vec2(0, 0));
  EXPECT_EQ(Y(view->gameObject()), 7);
}

// Each Type call that changes the value raises one event, however many characters it adds. The
// second call has room for two more characters, so "99" is dropped.
TEST(Input, TypingLimitsAndChangeEvents) {
  Player player;
  auto* go = GameObject::Create("input");
  auto* input = go->AddComponent<UIInput>();
  input->label = GameObject::Create("text", go)->AddComponent<UILabel>();
  input->characterLimit = 4;
  std::vector<std::string> changes;
  input->onChange.push_back({{}, "", [&] { changes.push_back(UIInput::current->value()); }});
  int submits = 0;
  input->onSubmit.push_back({{}, "", [&] { ++submits; }});
  input->Type("13");
  input->Type("8\xC3\xA9" "99");  // the limit counts characters, not bytes
  input->SetValue("138\xC3\xA9");  // unchanged: no event
  // Clears the value and the label but adds no entry to `changes`.
  input->SetValueWithoutNotify("");
  input->Submit();
  EXPECT_EQ(changes, (std::vector<std::string>{"13", "138\xC3\xA9"}));
  EXPECT_EQ(input->value(), "");
  EXPECT_EQ(input->label->text(), "");
  EXPECT_EQ(submits, 1);
}

// Toggles in group 0 flip independently. In group 1, turning one on turns the other off, and
// clicking the one that is on leaves it on.
TEST(Toggle, ClicksFlipAndGroupsActAsRadioButtons) {
  Player player;
  auto* root = GameObject::Create("root");
  auto make = [&](const char* name, int group) {
    auto* go = GameObject::Create(name, root);
    go->AddComponent<UIBoxCollider>();
    auto* t = go->AddComponent<UIToggle>();
    t->group = group;
    t->activeSprite = GameObject::Create("check", go)->AddComponent<UILabel>();
    // Starts hidden, so the later enabled check proves that the toggle itself shows it.
    t->activeSprite->SetEnabled(false);
    return t;
  };
  auto* check = make("check", 0);
  std::vector<bool> seen;
  check->onChange.push_back({{}, "", [&] { seen.push_back(UIToggle::current->value()); }});
  EXPECT_TRUE(UIEvents::Click(check->gameObject()));
  EXPECT_TRUE(check->value());
  EXPECT_TRUE(check->activeSprite->enabled());
  UIEvents::Click(check->gameObject());
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));

  auto* r1 = make("r1", 1);
  auto* r2 = make("r2", 1);
  r1->Set(true);
  UIEvents::Click(r2->gameObject());
  EXPECT_FALSE(r1->value());
  EXPECT_TRUE(r2->value());
  UIEvents::Click(r2->gameObject());  // stays on
  EXPECT_TRUE(r2->value());
  EXPECT_FALSE(check->value());  // other groups are left alone
}
