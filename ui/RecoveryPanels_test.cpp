/*
 * Tests the ways out of a broken installation: the button panel, its confirmation box, the failure
 * box and the reinstall link. Test managers, witness components and destroy callbacks write to one
 * shared log, so a restart can be checked as an exact sequence of teardown and reload steps.
 * Clearing the cache deletes the manifest file, and both the panel and the failure box must then
 * run the same sequence.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bridge/PlatformUtilies.h"
#include "platform/engine/AsyncOperation.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/World.h"
#include "platform/sdk/AIHelpSupport.h"
#include "ui/DialogTestKit_test.h"
#include "ui/DialogSettings.h"
#include "ui/GameButtonPanel.h"
#include "ui/GameFailedMessageBox.h"
#include "ui/GameRestart.h"
#include "ui/UICommon.h"

namespace SorvaHot {
namespace {

using Platform::GameObject;
using Platform::Handle;

// Shared by witnesses, managers and callbacks, so the order across all of them is visible. It is
// global because a component created from scene data cannot be handed a reference.
std::vector<std::string> g_log;

// Writes its tag to the log when it wakes and when it is destroyed.
class Witness : public Platform::MonoBehaviour {
 public:
  SORVA_COMPONENT(Witness)
  std::string tag;
  void Deserialize(const nlohmann::json& f, Platform::TemplateContext&) override { tag = f.value("tag", ""); }

 protected:
  void Awake() override { g_log.push_back(tag + " awake"); }
  void OnDestroy() override { g_log.push_back(tag + " destroyed"); }
};

// One object plays both managers. Only Clear and DestroyLuaState leave a trace; the other calls
// return nothing or ignore their argument.
struct Managers : IResManager, ILuaManager {
  std::shared_ptr<Texture2D> GetTexture(const std::string&) override { return nullptr; }
  std::shared_ptr<Platform::Object> GetAsset(const std::string&, AssetType) override { return nullptr; }
  void Clear() override { g_log.push_back("resources cleared"); }
  std::shared_ptr<Font> PreferredFont() override { return nullptr; }
  void SetPreferredFont(std::shared_ptr<Font>) override {}
  std::any CallMyFuntion(const std::string&, const std::vector<std::any>&) override { return {}; }
  void DestroyLuaState() override { g_log.push_back("lua state destroyed"); }
};

struct RecoveryTest : dialogtest::DialogFixture {
  std::shared_ptr<Managers> managers = std::make_shared<Managers>();

  void SetUp() override {
    DialogFixture::SetUp();
    g_log.clear();
    Platform::ComponentRegistry::Register<Witness>("Witness");
    // A one-object scene whose witness logs "start scene awake", which shows both that the scene
    // was loaded and at what point.
    Platform::SceneManager::SetBuildList(
        {{"Start", R"({"name": "Start", "objects": [{"name": "Driver", "components": [{"type": "Witness", "fields": {"tag": "start scene"}}]}]})"}});
    GlobalBridge::SetPM_DestroyAll([] { g_log.push_back("payment"); });
    GlobalBridge::SetSNC_DestoryAll([] { g_log.push_back("social"); });
    GlobalBridge::SetGMW_DestroyAll([] { g_log.push_back("guide"); });
    GlobalBridge::SetResManager(std::shared_ptr<IResManager>(managers));
    GlobalBridge::SetLuaManager(std::shared_ptr<ILuaManager>(managers));
  }
  std::filesystem::path Manifest() { return ResPathDefine::ManifestPath(); }
  void WriteManifest() {
    std::filesystem::create_directories(Manifest().parent_path());
    std::ofstream(Manifest()) << "manifest";
  }
  // Creates the object whose destruction the restart log expects. The final clear drops whatever
  // its creation logged, so call this before the steps under test, not after.
  void PlaceMain() {
    auto* main = GameObject::Create("Main");
    main->AddComponent<Witness>()->tag = "Main";
    g_log.clear();
  }
  // Frames until the restart's runner is gone.
  void FinishRestart() {
    // A failed ASSERT leaves only this helper; the calling test still goes on to its own checks.
    ASSERT_TRUE(player.StepUntil([] { return GameObject::Find("GameRestart") == nullptr; }, 20));
  }
  // The three services go first, then the resources, then the old Main object. The Lua state is
  // destroyed last, after the start scene has woken.
  static const std::vector<std::string>& RestartLog() {
    static const std::vector<std::string> log = {"payment", "social", "guide", "resources cleared", "Main destroyed",
                                                 "start scene awake", "lua state destroyed"};
    return log;
  }
};

TEST_F(RecoveryTest, PanelIsOfferedOnlyWhileTheManifestExistsAndOnlyOnce) {
  GameButtonPanel::Show();
  EXPECT_FALSE(GameButtonPanel::Shown());
  WriteManifest();
  GameButtonPanel::Show();
  GameButtonPanel::Show();
  ASSERT_TRUE(GameButtonPanel::Shown());
  int panels = 0;
  // The comparison adds 1 for each root of that name, so a second Show that built another panel
  // would make the count 2.
  for (auto& r : Platform::SceneManager::GetActiveScene()->roots()) panels += r->name() == "GameButtonPanel";
  EXPECT_EQ(panels, 1);
  player.Step();
  auto* panel = GameButtonPanel::Instance();
  EXPECT_TRUE(panel->BtnContact->gameObject()->activeSelf());
  EXPECT_TRUE(panel->BtnClear->gameObject()->activeSelf());
  // Cleared so that the count below covers this click alone.
  Platform::AIHelpSupport::Recorder().Reset();
  ASSERT_TRUE(ClickChild(panel->gameObject(), "Contact"));
  EXPECT_EQ(Platform::AIHelpSupport::Recorder().Count("ShowAllFAQSections"), 1);  // no waiting rule here
}

TEST_F(RecoveryTest, ClearConfirmedDeletesTheManifestAndRestartsInOrder) {
  WriteManifest();
  // A neighbour in the same folder shows that the manifest alone is deleted, not the folder.
  std::ofstream(Manifest().parent_path() / "other_file") << "kept";
  // Registered together with the replay callback; the handle must read as empty once the restart
  // is over.
  Handle<GameObject> replay(GameObject::Create("Replay"));
  PlatformUtilies::SetReplayCallback([](std::string) {}, replay);
  PlaceMain();
  GameButtonPanel::Show();
  player.Step();  // its buttons show once it starts
  ASSERT_TRUE(ClickChild(GameButtonPanel::Instance()->gameObject(), "Clear"));
  auto box = GameButtonPanel::Instance()->messgeBox;
  ASSERT_TRUE(box);
  EXPECT_EQ(Text(box->titleLabel), "R:ClearCache_1\nR:ClearCache_2");
  EXPECT_EQ(Text(box->button1->label), "R:yes");
  EXPECT_EQ(Text(box->button2->label), "R:no");
  // Taken before the click, so the checks below measure what the restart adds: one unload and one
  // scene load.
  const int unloads = Platform::UnloadUnusedAssetsCount();
  const int loads = Platform::SceneManager::LoadCount();
  ASSERT_TRUE(ClickChild(box->gameObject(), "Button1"));
  // Checked before any further frame is stepped: the file is deleted within the click itself.
  EXPECT_FALSE(std::filesystem::exists(Manifest()));
  EXPECT_TRUE(std::filesystem::exists(Manifest().parent_path() / "other_file"));
  FinishRestart();
  EXPECT_EQ(g_log, RestartLog());
  EXPECT_FALSE(replay);
  EXPECT_EQ(Platform::SceneManager::LoadCount(), loads + 1);
  EXPECT_EQ(Platform::UnloadUnusedAssetsCount(), unloads + 1);
  EXPECT_FALSE(GameButtonPanel::Shown());  // the panel went with the old scene; the restart went on
}

TEST_F(RecoveryTest, ClearDeclinedClosesTheBoxAndKeepsThePanel) {
  WriteManifest();
  GameButtonPanel::Show();
  GameButtonPanel::Instance()->OnClearResourceClick();
  auto box = GameButtonPanel::Instance()->messgeBox;
  ASSERT_TRUE(ClickChild(box->gameObject(), "Button2"));
  // After this frame the box is gone and the handle reads as empty.
  player.Step();
  EXPECT_FALSE(box);
  EXPECT_TRUE(GameButtonPanel::Shown());
  EXPECT_TRUE(std::filesystem::exists(Manifest()));
}

TEST_F(RecoveryTest, HideDestroysPanelAndBoxButTheBoxKeepsItsStackEntry) {
  WriteManifest();
  GameButtonPanel::Show();
  GameButtonPanel::Instance()->OnClearResourceClick();
  auto box = GameButtonPanel::Instance()->messgeBox;
  GameButtonPanel::Hide();
  player.Step();
  EXPECT_FALSE(box);
  EXPECT_FALSE(GameButtonPanel::Shown());
  // The entry stays with an empty handle. RecomputeSlots goes by the stack's size, so such an
  // entry still counts as a slot.
  EXPECT_EQ(UICommon::messageBoxStack.size(), 1u);
}

TEST_F(RecoveryTest, PanelTemplateWithoutThePanelShowsNothing) {
  WriteManifest();
  // This template loads but carries no panel component, which is a different case from a missing
  // template. The instance made from it must not stay in the scene.
  Platform::Resources::Install("GameButtonPanel", R"({"name": "GameButtonPanel", "components": [{"type": "Transform"}]})");
  GameButtonPanel::Show();
  player.Step();
  EXPECT_FALSE(GameButtonPanel::Shown());
  EXPECT_EQ(GameObject::Find("GameButtonPanel"), nullptr);
}

TEST_F(RecoveryTest, FailedBoxCaptionsReportsAndClearsTheCacheWithTheSameRestart) {
  std::vector<std::string> events;
  GlobalBridge::SetPostAppsFlyerData([&](const std::string& n, const std::string& v) { events.push_back(n + "=" + v); });
  WriteManifest();
  PlaceMain();
  auto* failed = Platform::TemplateLoader::InstantiateResource("Dialogs/GameFailedMessageBox").Get();
  ASSERT_TRUE(failed);
  // The captions and the report are read after one frame, when the box has started.
  player.Step();
  auto* box = failed->GetComponent<GameFailedMessageBox>();
  EXPECT_EQ((std::vector<std::string>{Text(box->label_1), Text(box->label_2), Text(box->label_3), Text(box->label_tile)}),
            (std::vector<std::string>{"R:ClearCache", "R:ContactOfficial", "R:ReInstall", "R:ClientError"}));
  EXPECT_EQ(events, std::vector<std::string>{"GameFailed=GameFailed"});
  g_log.clear();
  ASSERT_TRUE(ClickChild(failed, "ClearCache"));
  EXPECT_FALSE(std::filesystem::exists(Manifest()));
  FinishRestart();
  EXPECT_EQ(g_log, RestartLog());
}

TEST_F(RecoveryTest, ReinstallQuitsThenOpensTheChannelsPage) {
  // Addresses of this test's own, one per row of the table.
  const nlohmann::json pages = {{"sorva_onestore", "https://store.one.test/a"},
                                {"sorva_google_vudra", "https://apk.test/b.apk"},
                                {"sorva_google", "https://play.test/c"},
                                {"sorva_google_arab", "https://play.test/c-arab"},
                                {"sorva_ios", "https://app.test/d"},
                                {"sorva_ios_arab", "https://app.test/d-arab"}};
  Platform::Resources::Install("DialogSettings",
                               nlohmann::json{{"_reinstallPages", pages}, {"_reinstallReferral", "https://refer.test/e"}}.dump());
  // Drops settings loaded earlier, so that the pages installed above are the ones read.
  DialogSettings::Unload();
  struct Case {
    const char* channel;
    const char* page;
  } cases[] = {
      {"sorva_onestore", "https://store.one.test/a"},
      {"sorva_google_vudra", "https://apk.test/b.apk"},
      {"sorva_google", "https://play.test/c"},
      {"sorva_google_arab", "https://play.test/c-arab"},
      {"sorva_ios", "https://app.test/d"},
      {"sorva_ios_arab", "https://app.test/d-arab"},
      {"Sorva_Google", "https://refer.test/e"},  // exact match only
      {"sorva_huawei", "https://refer.test/e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    // Empties the recorded requests, so each channel is judged by its own two.
    Platform::Application::Reset();
    InstallRuntimeData({{"_channel", c.channel}});
    auto* go = GameObject::Create("failed");
    go->AddComponent<GameFailedMessageBox>()->OnReInstallClick();
    // The order counts: quitting is requested before the page is opened. "Sorva_Google" differs
    // from a listed channel only in letter case and still gets the referral page.
    EXPECT_EQ(Platform::Application::Requests(), (std::vector<std::string>{"Quit", std::string("OpenURL ") + c.page}));
  }
}

}  // namespace
}  // namespace SorvaHot
