#include "startup/HybridUI_MessageBox.h"

#include <gtest/gtest.h>

#include "platform/engine/Player.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UITreeView.h"
#include "startup/HybridUISetup.h"
#include "bridge/GlobalBridge.h"
#include "startup/HybridUI_Button.h"

using namespace SorvaHybrid;
using Platform::GameObject;
using Platform::Handle;

namespace {

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Platform::Resources::SetFolder("config/resources");
    HybridUISetup::Install();
    uiRoot = GameObject::Create("UI Root");
  }

  // Shows a box the way the start-up does: instantiate the template under
  // the UI root, activate it, scale 1, Init.
  HybridUI_MessageBox* Show(const std::string& message, const std::optional<std::vector<ButtonInfo>>& infos) {
    auto go = Platform::TemplateLoader::InstantiateResource("UI/StartMessageBox", uiRoot);
    EXPECT_TRUE(go);
    go->SetActive(true);
    Platform::UITransformOf(go.Get()).localScale = {1, 1, 1};
    auto* box = go->GetComponent<HybridUI_MessageBox>();
    box->Init(message, infos);
    return box;
  }
  static std::vector<GameObject*> Buttons(HybridUI_MessageBox* box) { return box->_buttonGrid->GetChildList(); }

  Platform::Player player;
  GameObject* uiRoot = nullptr;
};

struct Row {
  std::string name;
  std::optional<std::vector<ButtonInfo>> infos;
  std::vector<std::string> names, sprites, captions;
  int click = -1;  // index of the button to click, -1 for none
  bool boxSurvives = true;
  int calls = 0;   // callback runs seen after clicking twice
};

int g_calls = 0;
ButtonInfo Info(ButtonColor c, std::string text, SorvaHot::Callback<HybridUI_MessageBox*> cb = {}) {
  return ButtonInfo{c, std::move(text), std::move(cb)};
}
struct NotAnException {};

}  // namespace

TEST_F(MessageBoxTest, ButtonsSpritesAndClicks) {
  std::vector<ButtonInfo> twelve;
  std::vector<std::string> twelveNames;
  for (int i = 0; i < 12; ++i) {
    twelve.push_back(Info(ButtonColor::Green, "b" + std::to_string(i)));
    twelveNames.push_back((i < 10 ? "0" : "") + std::to_string(i));
  }
  auto counting = [](HybridUI_MessageBox*) { ++g_calls; };
  const std::vector<std::string> yes{"ui_new_btn05"};
  const std::vector<Row> rows = {
      {"no array", std::nullopt, {"00"}, yes, {"Yes"}, 0, false, 0},
      {"empty array", std::vector<ButtonInfo>{}, {"00"}, yes, {"Yes"}, 0, false, 0},
      {"colours",
       std::vector<ButtonInfo>{Info(ButtonColor::Default, "d"), Info(ButtonColor::Green, "g"),
                               Info(ButtonColor::Red, "r"), Info(static_cast<ButtonColor>(7), "x")},
       {"00", "01", "02", "03"},
       {"ui_new_btn05", "ui_new_btn06", "ui_new_btn07", "ui_new_btn05"},
       {"d", "g", "r", "x"}},
      {"twelve", twelve, twelveNames, std::vector<std::string>(12, "ui_new_btn06"), {}},
      {"callback runs, box stays", std::vector<ButtonInfo>{Info(ButtonColor::Blue, "ok", counting)}, {"00"}, yes,
       {"ok"}, 0, true, 2},
      {"callback without action", std::vector<ButtonInfo>{Info(ButtonColor::Blue, "none")}, {"00"}, yes, {"none"}, 0,
       true, 0},
      {"callback throws std exception",
       std::vector<ButtonInfo>{Info(ButtonColor::Blue, "t",
                                    [](HybridUI_MessageBox*) {
                                      ++g_calls;
                                      throw std::runtime_error("boom");
                                    })},
       {"00"}, yes, {"t"}, 0, true, 2},
      {"callback throws anything",
       std::vector<ButtonInfo>{Info(ButtonColor::Blue, "t",
                                    [](HybridUI_MessageBox*) {
                                      ++g_calls;
                                      throw NotAnException{};
                                    })},
       {"00"}, yes, {"t"}, 0, true, 2},
      {"callback destroys the box, then throws",
       std::vector<ButtonInfo>{Info(ButtonColor::Red, "close",
                                    [](HybridUI_MessageBox* box) {
                                      ++g_calls;
                                      Platform::Object::Destroy(box->gameObject());
                                      throw 1;
                                    })},
       {"00"}, {"ui_new_btn07"}, {"close"}, 0, false, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    g_calls = 0;
    auto* box = Show("message of " + row.name, row.infos);
    Handle<GameObject> boxObject(box->gameObject());
    EXPECT_EQ(box->_message->text(), "message of " + row.name);
    std::vector<std::string> names, sprites, captions;
    for (GameObject* b : Buttons(box)) {
      auto* hb = b->GetComponent<HybridUI_Button>();
      names.push_back(b->name());
      sprites.push_back(hb->_sprite->spriteName);
      captions.push_back(hb->_text->text());
      EXPECT_TRUE(b->activeSelf());
      EXPECT_EQ(Platform::UITransformOf(b).localScale, glm::vec3(1, 1, 1));
    }
    EXPECT_EQ(names, row.names);
    EXPECT_EQ(sprites, row.sprites);
    if (!row.captions.empty()) {
      EXPECT_EQ(captions, row.captions);
    }
    if (row.click >= 0) {
      GameObject* button = Buttons(box)[row.click];
      auto* collider = button->GetComponent<HybridUI_Button>()->Collider();
      // Through the toolkit's click handling, twice: the collider is back on
      // after every click, whatever the callback did.
      EXPECT_NO_THROW(EXPECT_TRUE(Platform::UIEvents::Click(button)));
      if (row.boxSurvives) {
        EXPECT_TRUE(collider->enabled());
        EXPECT_NO_THROW(EXPECT_TRUE(Platform::UIEvents::Click(button)));
        EXPECT_TRUE(collider->enabled());
      }
      player.Step();
      EXPECT_EQ(static_cast<bool>(boxObject), row.boxSurvives);
      EXPECT_EQ(g_calls, row.calls);
    }
    if (boxObject) Platform::Object::Destroy(boxObject.Get());
    player.Step();
    EXPECT_EQ(HybridUI_MessageBox::_showingCount, 0);
  }
}

TEST_F(MessageBoxTest, DepthFollowsTheNumberOfShownBoxes) {
  auto* first = Show("first", std::nullopt);
  auto* second = Show("second", std::nullopt);
  EXPECT_EQ(first->_panel->depth, 1);
  EXPECT_EQ(second->_panel->depth, 2);
  EXPECT_EQ(HybridUI_MessageBox::_showingCount, 2);
  Platform::Object::Destroy(second->gameObject());
  player.Step();
  EXPECT_EQ(HybridUI_MessageBox::_showingCount, 1);
  auto* third = Show("third", std::nullopt);
  EXPECT_EQ(third->_panel->depth, 2);

  // Disabled and destroyed in the same frame: counted down once.
  third->gameObject()->SetActive(false);
  Platform::Object::Destroy(third->gameObject());
  first->SetEnabled(false);
  Platform::Object::Destroy(first->gameObject());
  player.Step();
  EXPECT_EQ(HybridUI_MessageBox::_showingCount, 0);
  EXPECT_EQ(Show("again", std::nullopt)->_panel->depth, 1);

  // The text view lists the box with its message and numbered button.
  const std::string view = Platform::UITreeView::Build().text;
  EXPECT_NE(view.find("[panel MessageBox depth 1]\n  again\n  (1) Yes\n"), std::string::npos) << view;
}

TEST_F(MessageBoxTest, SpriteAtlasUseReachesTheBundleManager) {
  struct Recorder : SorvaHot::IBundleManager {
    std::vector<std::string> seen;
    std::shared_ptr<Platform::Object> GetAsset(const std::string&, SorvaHot::AssetType) override { return {}; }
    std::shared_ptr<Platform::Object> GetAsset(const std::string&, SorvaHot::AssetType, bool) override { return {}; }
    std::shared_ptr<Platform::AssetBundle> GetBundle(const std::string&, bool) override { return {}; }
    void UnloadBundle(const std::string&) override {}
    void UpdateAtlasCount(bool flag, const std::string& atlas, Handle<GameObject> obj) override {
      seen.push_back((flag ? "+" : "-") + atlas + " " + (obj ? obj->name() : "?"));
    }
    void UpdateAtlasCount(bool, const std::string&, const std::string&) override {}
  };
  auto recorder = std::make_shared<Recorder>();
  SorvaHot::GlobalBridge::SetBundleManager(recorder);
  auto* sprite = GameObject::Create("Icon")->AddComponent<Platform::UISprite>();
  sprite->SetAtlas("StartAtlas");
  sprite->SetEnabled(false);
  EXPECT_EQ(recorder->seen, (std::vector<std::string>{"+ Icon", "+StartAtlas Icon", "-StartAtlas Icon"}));
  SorvaHot::GlobalBridge::SetBundleManager(nullptr);
}
