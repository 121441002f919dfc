/*
 * Builds UI trees from JSON templates and compares the text view and the control list with
 * expected ones. The first test covers panel order, label text, the progress bar and numbering.
 * The second covers toggles, inputs, captions given by the caller and a control that cannot be
 * pressed, then acts on listed controls and builds the view again.
 */
#include "platform/ui/UITreeView.h"

#include <gtest/gtest.h>

#include "platform/engine/Player.h"
#include "platform/engine/Template.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGrid.h"
#include "platform/ui/UIInput.h"
#include "platform/ui/UIToolkit.h"

using namespace Platform;

TEST(UITreeView, PanelsByDepthWithLabelsBarAndNumberedButtons) {
  Player player;
  // Comes before Instantiate, which needs the component names used in the JSON.
  UIToolkit::RegisterComponents();
  // Box stands first in the tree but has the greater depth, so the expected order can only come
  // from sorting. Its inactive button 01 must not be listed. Hidden has a disabled panel, so its
  // label belongs to the section of Start instead of opening one of its own.
  auto root = TemplateLoader::Instantiate(std::string(R"({"name": "UI Root", "components": [{"type": "UIRoot"}], "children": [
    {"name": "Box", "components": [{"type": "UIPanel", "fields": {"depth": 2}}], "children": [
      {"name": "Msg", "components": [{"type": "UILabel", "fields": {"text": "[ff0000]Server[-] closed\nCome back later", "width": 0, "overflowMethod": 1}}]},
      {"name": "00", "components": [{"type": "UIBoxCollider"}, {"type": "UIButton"}],
       "children": [{"name": "c", "components": [{"type": "UILabel", "fields": {"text": "Leave game", "overflowMethod": 1}}]}]},
      {"name": "01", "active": false, "components": [{"type": "UIButton"}]}]},
    {"name": "Start", "components": [{"type": "UIPanel", "fields": {"depth": 0}}], "children": [
      {"name": "Tip", "components": [{"type": "UILabel", "fields": {"text": "Checking resources", "overflowMethod": 1}}]},
      {"name": "Bar", "components": [{"type": "UIProgressBar", "fields": {"value": 0.25}}]},
      {"name": "Hidden", "components": [{"type": "UIPanel", "enabled": false}, {"type": "UILabel", "fields": {"text": "in a disabled panel", "overflowMethod": 1}}]},
      {"name": "Retry", "components": [{"type": "UIBoxCollider"}, {"type": "UIButton"}],
       "children": [{"name": "c", "components": [{"type": "UILabel", "fields": {"text": "Try again", "overflowMethod": 1}}]}]}]}]})"));
  ASSERT_TRUE(root);
  // This overload takes its roots from the world's scenes, so it finds the new objects without
  // being given root.
  const UITreeView view = UITreeView::Build();
  // The whole text is compared, so spacing counts: 25 is padded to three places before the percent
  // sign. The colour markup around Server is stripped, and the line break splits that label into
  // two lines.
  EXPECT_EQ(view.text,
            "[panel Start depth 0]\n"
            "  Checking resources\n"
            "  [#####...............]  25%\n"
            "  in a disabled panel\n"
            "  (1) Try again\n"
            "[panel Box depth 2]\n"
            "  Server closed\n"
            "  Come back later\n"
            "  (2) Leave game\n");
  // Numbers run on across panels: Retry is (1) in the first section and button 00 is (2) in the
  // next. A wrong size ends the test here, before the list is indexed.
  ASSERT_EQ(view.controls.size(), 2u);
  EXPECT_EQ(view.controls[1].object->name(), "00");
  EXPECT_EQ(view.controls[0].object->name(), "Retry");
  EXPECT_EQ(view.controls[1].caption, "Leave game");
}

// Toggles and inputs are numbered controls too; what cannot be pressed gets
// no number; a control without text of its own is captioned by the caller.
TEST(UITreeView, TogglesAndInputsAreControlsAndOnlyWhatCanBePressedIsNumbered) {
  Player player;
  UIToolkit::RegisterComponents();
  // Mask has no label, so its caption must come from describe. Off has an enabled button, and its
  // disabled collider alone keeps it from being numbered. The "$ref" of Phone names its value
  // label, which leaves the Holder label as the caption.
  auto root = TemplateLoader::Instantiate(std::string(R"({"name": "UI Root", "components": [{"type": "UIRoot"}], "children": [
    {"name": "Box", "components": [{"type": "UIPanel", "fields": {"depth": 1}}], "children": [
      {"name": "Mask", "components": [{"type": "UISprite"}, {"type": "UIBoxCollider"}, {"type": "UIButton"}]},
      {"name": "Read", "components": [{"type": "UIBoxCollider"}, {"type": "UIToggle"}],
       "children": [{"name": "c", "components": [{"type": "UILabel", "fields": {"text": "I have read it", "overflowMethod": 1}}]}]},
      {"name": "Phone", "components": [{"type": "UIBoxCollider"}, {"type": "UIInput", "fields": {"label": {"$ref": "value"}}}],
       "children": [{"name": "Text", "components": [{"type": "UILabel", "id": "value", "fields": {"overflowMethod": 1}}]},
                    {"name": "Holder", "components": [{"type": "UILabel", "fields": {"text": "Mobile number", "overflowMethod": 1}}]}]},
      {"name": "Off", "components": [{"type": "UIBoxCollider", "enabled": false}, {"type": "UIButton"}],
       "children": [{"name": "c", "components": [{"type": "UILabel", "fields": {"text": "Send code", "overflowMethod": 1}}]}]},
      {"name": "Agree", "components": [{"type": "UIBoxCollider"}, {"type": "UIButton"}],
       "children": [{"name": "c", "components": [{"type": "UILabel", "fields": {"text": "Agree", "overflowMethod": 1}}]}]}]}]})"));
  ASSERT_TRUE(root);
  auto describe = [](GameObject* go) { return go->name() == "Mask" ? std::string("outside the box") : std::string(); };
  UITreeView view = UITreeView::Build(describe);
  // A line with (-) uses up no number, so Agree after it is (4).
  EXPECT_EQ(view.text,
            "[panel Box depth 1]\n"
            "  (1) outside the box\n"
            "  (2) [ ] I have read it\n"
            "  (3) Mobile number: (empty)\n"
            "  (-) Send code\n"
            "  (4) Agree\n");
  ASSERT_EQ(view.controls.size(), 4u);
  EXPECT_EQ(view.controls[1].kind, UITreeView::Kind::Toggle);
  EXPECT_EQ(view.controls[2].kind, UITreeView::Kind::Input);
  EXPECT_EQ(view.controls[3].object->name(), "Agree");

  // A click flips the toggle; typing shows in the input's line.
  UIEvents::Click(view.controls[1].object.Get());
  view.controls[2].object->GetComponent<UIInput>()->Type("555");
  // The handles in the earlier view still lead to the live objects, but its text does not follow
  // them, so a second view is built to see the changes.
  view = UITreeView::Build(describe);
  EXPECT_NE(view.text.find("(2) [x] I have read it\n"), std::string::npos) << view.text;
  EXPECT_NE(view.text.find("(3) Mobile number: 555\n"), std::string::npos) << view.text;
}
