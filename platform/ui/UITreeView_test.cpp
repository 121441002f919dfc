#include "platform/ui/UITreeView.h"

#include <gtest/gtest.h>

#include "platform/engine/Player.h"
#include "platform/engine/Template.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGrid.h"
#include "platform/ui/UIToolkit.h"

using namespace Platform;

TEST(UITreeView, PanelsByDepthWithLabelsBarAndNumberedButtons) {
  Player player;
  UIToolkit::RegisterComponents();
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
  const UITreeView view = UITreeView::Build();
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
  ASSERT_EQ(view.buttons.size(), 2u);
  EXPECT_EQ(view.buttons[1]->name(), "00");
  EXPECT_EQ(view.buttons[0]->name(), "Retry");
}
