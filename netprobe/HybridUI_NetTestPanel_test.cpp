#include "netprobe/HybridUI_NetTestPanel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/RuntimeData.h"
#include "netprobe/HybridNetTestUtility.h"
#include "netprobe/Hybrid_SSOTester.h"
#include "netprobe/ProbeTimer.h"
#include "platform/engine/MainThread.h"
#include "platform/engine/Player.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Time.h"
#include "platform/hotruntime/HotRuntime.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UITreeView.h"
#include "platform/ui/UIWidget.h"
#include "testkit/LoopbackServer.h"
#include "testkit/LoopbackWait.h"

namespace SorvaHybrid {

using Platform::GameObject;
using nlohmann::json;
using S = ENetTestState;
using T = ENetTestType;

// Reaches the panel's private steps the way its own per-frame code does.
class HybridUI_NetTestPanelTest {
 public:
  static void Layout(HybridUI_NetTestPanel& p) {
    p.RefreshItemPosition();
    p.ResizePanel();
  }
  // What the next redraw shows of the run state as it is now.
  static void Redraw(HybridUI_NetTestPanel& p) {
    p.RefreshBtnState();
    p.UpdateTestPanel();
  }
};

namespace {

json Ref(const char* id) { return {{"$ref", id}}; }

json Button(const char* name, const char* id, const char* method) {
  return {{"name", name},
          {"components",
           {{{"type", "Transform"}},
            {{"type", "UIBoxCollider"}},
            {{"type", "UIButton"},
             {"id", id},
             {"fields", {{"onClick", {{{"target", Ref("panel")}, {"method", method}}}}}}}}}};
}

json Label(const char* name, const char* id) {
  return {{"name", name}, {"components", {{{"type", "Transform"}}, {{"type", "UILabel"}, {"id", id}}}}};
}

// The screen's template, built here rather than read from the sample's
// resources, so the tests say what the panel needs of it.
json PanelTemplate() {
  json title = {{"name", "ItemTitle"},
                {"active", false},
                {"components",
                 {{{"type", "Transform"}, {"fields", {{"position", {-300, 0, 0}}}}},
                  {{"type", "HybridUI_NetTitleItem"}, {"id", "itemTitle"}, {"fields", {{"labelTitle", Ref("tl")}}}}}},
                {"children", {Label("Title", "tl")}}};
  json info = {{"name", "ItemInfo"},
               {"active", false},
               {"components",
                {{{"type", "Transform"}, {"fields", {{"position", {-280, 0, 0}}}}},
                 {{"type", "HybridUI_NetInfoItem"},
                  {"id", "itemInfo"},
                  {"fields", {{"lblName", Ref("nl")}, {"lblState", Ref("sl")}}}}}},
               {"children", {Label("Name", "nl"), Label("State", "sl")}}};
  json scroll = {{"name", "ScrollView"},
                 {"components",
                  {{{"type", "Transform"}, {"fields", {{"position", {5, 0, 2}}}}},
                   {{"type", "UIScrollView"}, {"id", "scrollView"}}}},
                 {"children", {title, info}}};
  json content = {{"name", "Content"},
                  {"id", "content"},
                  {"components", {{{"type", "Transform"}}, {{"type", "UISprite"}, {"fields", {{"height", 300}}}}}},
                  {"children",
                   {Label("Main", "lblMain"), Label("Tip", "lblTip"), Button("Start", "btnStart", "OnClickBtnStart"),
                    Button("Stop", "btnStop", "OnClickBtnStop"), Button("Close", "btnClose", "OnClickBtnClose"),
                    scroll}}};
  json panel = {{"type", "HybridUI_NetTestPanel"},
                {"id", "panel"},
                {"fields",
                 {{"UIContent", Ref("content")}, {"UIBackGround", Ref("bg")}, {"lblMain", Ref("lblMain")},
                  {"lblTip", Ref("lblTip")}, {"btnOpen", Ref("btnOpen")}, {"btnClose", Ref("btnClose")},
                  {"btnStart", Ref("btnStart")}, {"btnStop", Ref("btnStop")}, {"scrollView", Ref("scrollView")},
                  {"itemTitle", Ref("itemTitle")}, {"itemInfo", Ref("itemInfo")}}}};
  return {{"name", "HybridUI_NetTestPanel"},
          {"components", {{{"type", "Transform"}}, panel}},
          {"children",
           {Button("Open", "btnOpen", "OnClickBtnOpen"),
            {{"name", "BackGround"}, {"id", "bg"}, {"components", {{{"type", "Transform"}}}}},
            content}}};
}

// A stand-in for the hot side's main code module.
struct FakeMain {
  static inline std::vector<std::string> cdn, game;
  static inline std::function<void(int32_t, bool)> report;
  static inline std::atomic<int> starts{0}, stops{0};
  // Once per process (the runtime keeps modules for the process's life).
  static bool Load() {
    static const bool loaded = static_cast<bool>(Platform::HotRuntime::RegisterInProcess(&Register));
    return loaded;
  }
  static bool Register(Platform::HotRegistrar& r) {
    r.SetModuleName("Test.PanelMain");
    return r.Method("BaseDefine.GetServerCDNUrls", []() { return cdn; }) &&
           r.Property("BaseDefine.SERVER_GAME_URL_LIST", [] { return game; }) &&
           r.Method("HybridHelper.StartRPCNetTest",
                    [](std::vector<std::string>, std::function<void(int32_t, bool)> cb) {
                      ++starts;
                      report = std::move(cb);
                    }) &&
           r.Method("HybridHelper.StopRPCNetTest", []() { ++stops; });
  }
};

class NetTestPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Platform::Resources::Install("HybridUI_NetTestPanel", PanelTemplate().dump());
    SetSSO({});
    // Process-wide state of an earlier test in the same process.
    HybridNetTestUtility::SetHybridCDNUrls(std::nullopt);
    FakeMain::starts = 0;
    FakeMain::stops = 0;
    FakeMain::report = {};
    SorvaHot::SSOTester::ProbeTimer::Install(std::make_shared<SorvaHot::SSOTester::ManualProbeTimer>());
  }
  void TearDown() override {
    HybridUI_NetTestPanel::Hide();
    player.Step();
    Hybrid_SSOTester::Clear();
  }

  static void SetSSO(const std::vector<std::string>& urls) {
    Platform::Resources::Install("RuntimeData", json{{"_serverSSOUrls", urls}}.dump());
    SorvaBuild::RuntimeData::Unload();
  }
  static HybridUI_NetTestPanel* Panel() { return HybridUI_NetTestPanel::Instance().Get(); }
  HybridUI_NetTestPanel* ShowAndOpen(ENetTestPanelType type) {
    HybridUI_NetTestPanel::Show(type);
    EXPECT_TRUE(Panel());
    player.Step();
    EXPECT_TRUE(Platform::UIEvents::Click(Panel()->btnOpen.Get()));
    return Panel();
  }

  // Frames of dt seconds with a short real pause each, until pred holds; a
  // generous real-time bound makes a broken test fail instead of hanging.
  template <class F>
  bool Pump(F pred, double dt) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      player.Step(dt);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
  }

  static std::vector<std::string> Titles(HybridUI_NetTestPanel& p) {
    std::vector<std::string> out;
    for (T kind : p.TestTypeList)
      if (auto* t = p.uiTitleList[kind].Get()) out.push_back(t->labelTitle->text());
    return out;
  }
  static std::vector<std::string> Names(HybridUI_NetTestPanel& p, T kind) {
    std::vector<std::string> out;
    for (auto& c : p.uiInfoDict[kind]) out.push_back(c->lblName->text());
    return out;
  }
  static std::vector<std::string> Shown(HybridUI_NetTestPanel& p, T kind) {
    std::vector<std::string> out;
    for (auto& c : p.uiInfoDict[kind]) out.push_back(c->lblState->text());
    return out;
  }
  static S Row(HybridUI_NetTestPanel& p, T kind, size_t i) {
    return p.TestStateList[kind].GetCurStateInfo()->Item(i).State;
  }
  static std::string Tip(HybridUI_NetTestPanel& p) { return p.lblTip->text(); }
  static bool StartVisible(HybridUI_NetTestPanel& p) { return p.btnStart->gameObject()->activeSelf(); }
  static bool StopVisible(HybridUI_NetTestPanel& p) { return p.btnStop->gameObject()->activeSelf(); }

  Platform::Player player;
};

std::string Word(S s) { return HybridNetTestUtility::GetNetTestStateStr(s); }

TEST_F(NetTestPanelTest, ShowMakesOneFoldedCopyAndANewTypeWaitsForTheNextOpening) {
  HybridNetTestUtility::ShowNetTestBtn(0);
  HybridUI_NetTestPanel* p = Panel();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->gameObject()->name(), "HybridUI_NetTestPanel(Clone)");
  EXPECT_FALSE(p->bPanelOpened());
  EXPECT_FALSE(p->UIBackGround->activeSelf());
  EXPECT_TRUE(p->btnOpen->gameObject()->activeInHierarchy());
  EXPECT_EQ(Tip(*p), "");
  EXPECT_FALSE(Platform::UIEvents::Click(p->btnStart.Get()));  // hidden with the body

  // A second show keeps the screen; the new type shows at its next opening.
  HybridNetTestUtility::ShowNetTestBtn(2);
  player.Step();
  ASSERT_EQ(Panel(), p);
  EXPECT_EQ(HybridUI_NetTestPanel::openType, ENetTestPanelType::Login);
  ASSERT_TRUE(Platform::UIEvents::Click(p->btnOpen.Get()));
  EXPECT_TRUE(p->bPanelOpened());
  EXPECT_EQ(Titles(*p), (std::vector<std::string>{"[A2C4DC]Net SSO Test[-]", "[A2C4DC]Download Test[-]",
                                                  "[A2C4DC]Server Connect Test[-]"}));
  // Opening an open panel does nothing.
  const auto cells = p->uiInfoDict;
  p->OnClickBtnOpen();
  EXPECT_EQ(p->uiInfoDict, cells);

  HybridNetTestUtility::HideNetTestBtn();
  player.Step();
  EXPECT_FALSE(Panel());
  EXPECT_FALSE(GameObject::Find("HybridUI_NetTestPanel(Clone)"));

  // An object of the template's exact name is removed before showing.
  GameObject* stale = GameObject::Create("HybridUI_NetTestPanel");
  HybridNetTestUtility::ShowNetTestBtn(0);
  EXPECT_TRUE(stale->IsDestroying());
  EXPECT_TRUE(Panel());
}

TEST_F(NetTestPanelTest, ShowWithoutAUsableTemplateLeavesNoPanel) {
  Platform::Resources::Remove("HybridUI_NetTestPanel");
  Platform::Resources::Clear();
  HybridUI_NetTestPanel::Show(ENetTestPanelType::Hybrid);
  EXPECT_FALSE(Panel());
  Platform::Resources::Install("HybridUI_NetTestPanel", json{{"name", "NotAPanel"}}.dump());
  HybridUI_NetTestPanel::Show(ENetTestPanelType::Hybrid);
  EXPECT_FALSE(Panel());
  player.Step();
  EXPECT_FALSE(GameObject::Find("HybridUI_NetTestPanel(Clone)"));
}

TEST_F(NetTestPanelTest, SampleTemplateCarriesEveryReference) {
  Platform::Resources::Remove("HybridUI_NetTestPanel");
  Platform::Resources::SetFolder("config/resources");
  HybridUI_NetTestPanel::Show(ENetTestPanelType::Hybrid);
  player.Step();
  // Folded, the player's text view offers the open button alone.
  std::string view = Platform::UITreeView::Build().text;
  EXPECT_NE(view.find("(1) Net Test"), std::string::npos) << view;
  EXPECT_EQ(view.find("(2)"), std::string::npos) << view;
  HybridUI_NetTestPanel* p = Panel();
  ASSERT_TRUE(p);
  ASSERT_TRUE(Platform::UIEvents::Click(p->btnOpen.Get()));
  EXPECT_TRUE(p->UIContent && p->UIBackGround && p->lblMain && p->lblTip && p->btnOpen && p->btnClose &&
              p->btnStart && p->btnStop && p->scrollView && p->itemTitle && p->itemInfo);
  view = Platform::UITreeView::Build().text;
  for (const char* shown : {"Net SSO Test", "Download Test", "No Valid Data", "(2) Start", "(3) Close"})
    EXPECT_NE(view.find(shown), std::string::npos) << shown << " in\n" << view;
  // The open button lies outside the body, so it stays while folded.
  ASSERT_TRUE(Platform::UIEvents::Click(p->btnClose.Get()));
  EXPECT_TRUE(p->btnOpen->gameObject()->activeInHierarchy());
}

TEST_F(NetTestPanelTest, LayoutOfTwoSections) {
  SetSSO({"http://sso.region.com/", "http://a.b.c/", "nohost"});
  HybridNetTestUtility::SetHybridCDNUrls(std::vector<std::string>{"http://cdn.game.net/", "x"});
  HybridUI_NetTestPanel* p = ShowAndOpen(ENetTestPanelType::Hybrid);
  auto y = [](auto& cell) { return Platform::UITransformOf(cell->gameObject()).localPosition; };
  EXPECT_EQ(y(p->uiTitleList[T::NetWorkSSOTest]), glm::vec3(-300, 0, 0));  // x of the template kept
  EXPECT_EQ(y(p->uiTitleList[T::DownloadResTest]).y, -171);
  std::vector<float> rows;
  for (T kind : {T::NetWorkSSOTest, T::DownloadResTest})
    for (auto& c : p->uiInfoDict[kind]) rows.push_back(y(c).y);
  EXPECT_EQ(rows, (std::vector<float>{-40, -80, -120, -211, -251}));
  EXPECT_EQ(p->UIContent->GetComponent<Platform::UIWidget>()->height, 591);
  EXPECT_EQ(Platform::UITransformOf(p->scrollView->gameObject()).localPosition, glm::vec3(5, 187, 2));
  // Names and states drawn at opening: every row, the fallbacks numbered.
  EXPECT_EQ(Names(*p, T::NetWorkSSOTest),
            (std::vector<std::string>{"[7893A5]SRC0[-]", "[7893A5]ABC[-]", "[7893A5]SSOTestPoint3[-]"}));
  EXPECT_EQ(Names(*p, T::DownloadResTest), (std::vector<std::string>{"[7893A5]CGN[-]", "[7893A5]HybridUpdate2[-]"}));
  EXPECT_EQ(Shown(*p, T::DownloadResTest), (std::vector<std::string>(2, Word(S::DEFAULT))));
  // Laid out again, the same places: hidden template cells take no room.
  HybridUI_NetTestPanelTest::Layout(*p);
  EXPECT_EQ(p->UIContent->GetComponent<Platform::UIWidget>()->height, 591);
}

TEST_F(NetTestPanelTest, ATitleCopyWithoutItsCellStaysAndTakesNoPlace) {
  SetSSO({"http://sso.region.com/"});
  HybridUI_NetTestPanel::Show(ENetTestPanelType::Hybrid);
  HybridUI_NetTestPanel* p = Panel();
  ASSERT_TRUE(p);
  player.Step();
  // The title cell goes at the end of this frame; copies made before then lack it.
  GameObject* original = p->itemTitle->gameObject();
  Platform::Object::Destroy(p->itemTitle.Get());
  ASSERT_TRUE(Platform::UIEvents::Click(p->btnOpen.Get()));
  player.Step();
  size_t copies = 0;
  for (const auto& child : p->scrollView->gameObject()->children())
    if (child.get() != original && child->name().starts_with("ItemTitle")) ++copies;
  EXPECT_EQ(copies, p->TestTypeList.size());
  EXPECT_TRUE(p->uiTitleList.empty());
  EXPECT_EQ(Titles(*p), std::vector<std::string>{});
  // Rows alone are laid out, one under another from the top.
  ASSERT_EQ(p->uiInfoDict[T::NetWorkSSOTest].size(), 1u);
  EXPECT_EQ(Platform::UITransformOf(p->uiInfoDict[T::NetWorkSSOTest][0]->gameObject()).localPosition.y, 0);
}

TEST_F(NetTestPanelTest, RunStatesButtonsAndTips) {
  // No SSO servers and no content-delivery list: the run needs no network.
  HybridUI_NetTestPanel* p = ShowAndOpen(ENetTestPanelType::Hybrid);
  EXPECT_EQ(Tip(*p), "");
  EXPECT_TRUE(StartVisible(*p));
  EXPECT_FALSE(StopVisible(*p));
  EXPECT_EQ(Names(*p, T::NetWorkSSOTest).size(), 0u);
  EXPECT_EQ(Names(*p, T::DownloadResTest), std::vector<std::string>{"[7893A5]No Valid Data[-]"});
  EXPECT_EQ(Shown(*p, T::DownloadResTest), std::vector<std::string>{Word(S::FAILED)});

  ASSERT_TRUE(Platform::UIEvents::Click(p->btnStart.Get()));
  EXPECT_EQ(Tip(*p), "Finished!");  // starting, until the next frame
  EXPECT_TRUE(StartVisible(*p));
  player.Step(0.25);
  EXPECT_TRUE(p->IsTesting());
  EXPECT_EQ(Tip(*p), "Testing ... ");
  EXPECT_FALSE(StartVisible(*p));
  EXPECT_TRUE(StopVisible(*p));
  p->OnClickBtnStart();  // while running: nothing
  EXPECT_EQ(p->TestId, 0);

  // The empty SSO kind ends after its two 1 s waits; the next kind is
  // pending for one frame.
  double t0 = Platform::Time::time();
  while (p->TargetId == 0) player.Step(0.25);
  EXPECT_NEAR(Platform::Time::time() - t0, 2.0, 0.26);
  EXPECT_EQ(p->TestId, 0);
  EXPECT_EQ(p->TargetId, 1);
  EXPECT_FALSE(p->IsTesting());
  HybridUI_NetTestPanelTest::Redraw(*p);
  EXPECT_EQ(Tip(*p), "");
  EXPECT_TRUE(StartVisible(*p));
  EXPECT_FALSE(StopVisible(*p));
  player.Step(0.25);
  EXPECT_EQ(p->TestId, 1);
  // The download kind without addresses ends after 1 s: run complete.
  t0 = Platform::Time::time();
  while (p->TargetId >= 0) player.Step(0.25);
  EXPECT_NEAR(Platform::Time::time() - t0, 1.0, 0.26);
  player.Step(0.25);
  EXPECT_TRUE(p->Finished());
  EXPECT_EQ(Tip(*p), "Finished!");
  EXPECT_TRUE(StartVisible(*p));
  EXPECT_FALSE(StopVisible(*p));
  EXPECT_EQ(Shown(*p, T::DownloadResTest), std::vector<std::string>{Word(S::FAILED)});

  // Start again: a fresh run; then Stop during the first kind.
  ASSERT_TRUE(Platform::UIEvents::Click(p->btnStart.Get()));
  player.Step(0.25);
  ASSERT_TRUE(Platform::UIEvents::Click(p->btnStop.Get()));
  player.Step(0.25);
  EXPECT_EQ(Tip(*p), "Interrupted");
  EXPECT_TRUE(StartVisible(*p));
  EXPECT_EQ(p->RunningCoroutines(), 0u);
  EXPECT_EQ(Shown(*p, T::DownloadResTest), std::vector<std::string>{Word(S::FAILED)});

  // Close folds the panel and destroys its cells; reopening reads the lists
  // anew (a content-delivery list that arrived meanwhile shows).
  ASSERT_TRUE(Platform::UIEvents::Click(p->btnClose.Get()));
  EXPECT_FALSE(p->bPanelOpened());
  EXPECT_TRUE(p->TestTypeList.empty());
  player.Step();
  EXPECT_EQ(p->scrollView->gameObject()->children().size(), 2u);  // the two template cells
  HybridNetTestUtility::SetHybridCDNUrls(std::vector<std::string>{"http://cdn.game.net/", "http://c.d.e"});
  ASSERT_TRUE(Platform::UIEvents::Click(p->btnOpen.Get()));
  EXPECT_EQ(Names(*p, T::DownloadResTest), (std::vector<std::string>{"[7893A5]CGN[-]", "[7893A5]CDE[-]"}));
  EXPECT_EQ(Tip(*p), "");
  EXPECT_TRUE(p->Default);
}

TEST_F(NetTestPanelTest, DownloadKindAgainstLoopback) {
  Testkit::LoopbackServer server;
  server.Route("/ok/tester", {200, "probe", "text/plain", {}, 300});
  server.Route("/empty/tester", {200, "", "text/plain"});
  server.Route("/stall/tester", {.stall = true});
  HybridNetTestUtility::SetHybridCDNUrls(std::vector<std::string>{
      server.Url("/ok/"), server.Url("/missing"), server.Url("/empty\\"), server.Url("/stall//"), "not a url"});
  HybridUI_NetTestPanel* p = ShowAndOpen(ENetTestPanelType::Hybrid);
  p->OnClickBtnStart();
  ASSERT_TRUE(Pump([&] { return Row(*p, T::DownloadResTest, 0) == S::TESTING; }, 0.05));
  ASSERT_TRUE(Pump([&] { return Row(*p, T::DownloadResTest, 0) != S::TESTING; }, 0.001));
  ASSERT_TRUE(Pump([&] { return Row(*p, T::DownloadResTest, 2) != S::TESTING && Row(*p, T::DownloadResTest, 3) == S::TESTING; }, 0.001));
  const double stallStart = Platform::Time::time();
  ASSERT_TRUE(Pump([&] { return Row(*p, T::DownloadResTest, 3) != S::TESTING; }, 0.05));
  const double waited = Platform::Time::time() - stallStart;
  EXPECT_GT(waited, 4.0);
  EXPECT_LT(waited, 4.2);
  ASSERT_TRUE(Pump([&] { return p->Finished(); }, 0.05));
  player.Step();

  auto* info = static_cast<DownloadTestInfo*>(p->TestStateList[T::DownloadResTest].GetCurStateInfo().get());
  const auto rows = info->Items();
  std::vector<S> states;
  for (auto& r : rows) states.push_back(r.State);
  EXPECT_EQ(states, (std::vector<S>{S::SUCCESS, S::FAILED, S::FAILED, S::FAILED, S::FAILED}));
  // The speed figure comes from the measured time: at least 0.3 s, so at
  // most 1024 / 3.
  std::smatch m;
  ASSERT_TRUE(std::regex_match(rows[0].StateStr, m, std::regex(R"( (\d+\.\d\d)Kb/s)"))) << rows[0].StateStr;
  const double speed = std::stod(m[1]);
  EXPECT_GT(speed, 0);
  EXPECT_LE(speed, 341.34);
  EXPECT_EQ(Shown(*p, T::DownloadResTest)[0], "[FFFFFF]" + rows[0].StateStr + "[-]");
  for (size_t i = 1; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].StateStr, "") << i;
    EXPECT_EQ(info->DownloadSpeeds()[i], -1) << i;
  }
  EXPECT_EQ(Shown(*p, T::DownloadResTest)[3], Word(S::FAILED));
  // One request per address that can be requested, separators collapsed.
  EXPECT_EQ(server.Count("/ok/tester"), 1u);
  EXPECT_EQ(server.Count("/missing/tester"), 1u);
  EXPECT_EQ(server.Count("/stall/tester"), 1u);
  server.ReleaseStalls();
}

// A body that does not end within the time limit is stopped there, not left
// to arrive in the background.
TEST_F(NetTestPanelTest, DownloadKindStopsABodyThatOutlastsItsLimit) {
  Testkit::LoopbackServer server;
  server.Route("/endless/tester", {.dripBytes = 64u << 10, .dripIntervalMs = 20, .generatedSize = 1ull << 40});
  HybridNetTestUtility::SetHybridCDNUrls(std::vector<std::string>{server.Url("/endless")});
  HybridUI_NetTestPanel* p = ShowAndOpen(ENetTestPanelType::Hybrid);
  p->OnClickBtnStart();
  ASSERT_TRUE(Pump([&] { return server.Count("/endless/tester") == 1; }, 0.01));
  ASSERT_TRUE(Pump([&] { return Row(*p, T::DownloadResTest, 0) != S::TESTING; }, 0.05));
  EXPECT_EQ(Row(*p, T::DownloadResTest, 0), S::FAILED);
  EXPECT_TRUE(Testkit::WallUntil([&] { return server.ClosedByClient("/endless/tester") == 1; }));
}

// The check keeps no more of a body than the speed figure needs.
TEST_F(NetTestPanelTest, DownloadKindKeepsOnlyTheStartOfABody) {
  Testkit::LoopbackServer server;
  server.Route("/big/tester", {.generatedSize = 8u << 20});
  HybridNetTestUtility::SetHybridCDNUrls(std::vector<std::string>{server.Url("/big")});
  HybridUI_NetTestPanel* p = ShowAndOpen(ENetTestPanelType::Hybrid);
  p->OnClickBtnStart();
  ASSERT_TRUE(Pump([&] { return Row(*p, T::DownloadResTest, 0) == S::TESTING; }, 0.05));
  ASSERT_TRUE(Pump([&] { return Row(*p, T::DownloadResTest, 0) != S::TESTING; }, 0.001));
  EXPECT_EQ(Row(*p, T::DownloadResTest, 0), S::SUCCESS);
  ASSERT_TRUE(p->dSupport);
  EXPECT_EQ(p->dSupport->ResultString.size(), 1024u);
  EXPECT_TRUE(p->dSupport->ResultString == Testkit::LoopbackServer::GeneratedBody(1024));
}

TEST_F(NetTestPanelTest, LateCompletionOfADuplicateBaseChangesNoRow) {
  // Two bases that are the same address: the first request times out, the
  // second is under test when the first one's failure finally arrives.
  Testkit::LoopbackServer server;
  server.Route("/dup/tester", {404, "", "text/plain", {}, 1500});
  HybridNetTestUtility::SetHybridCDNUrls(std::vector<std::string>{server.Url("/dup/"), server.Url("/dup")});
  HybridUI_NetTestPanel* p = ShowAndOpen(ENetTestPanelType::Hybrid);
  p->OnClickBtnStart();
  ASSERT_TRUE(Pump([&] { return Row(*p, T::DownloadResTest, 0) == S::TESTING; }, 0.05));
  ASSERT_TRUE(server.WaitForInFlight(1));
  server.Route("/dup/tester", {200, "probe", "text/plain", {}, 0, 0, 0, true});  // the second one stalls
  ASSERT_TRUE(Pump([&] { return Row(*p, T::DownloadResTest, 1) == S::TESTING; }, 0.5));
  EXPECT_EQ(Row(*p, T::DownloadResTest, 0), S::FAILED);
  ASSERT_TRUE(server.WaitForInFlight(2));
  // The first request's 404 arrives: its completion is the only event the
  // network posts meanwhile (the second request is held), and a frame without
  // time delivers it.
  ASSERT_TRUE(Testkit::WallUntil([&] { return server.InFlight() == 1 && Platform::MainThread::Pending() > 0; }));
  player.Step(0);
  EXPECT_EQ(Row(*p, T::DownloadResTest, 1), S::TESTING);
  ASSERT_TRUE(p->dSupport);
  EXPECT_TRUE(p->dSupport->downloading);
  // Its own answer decides it.
  server.ReleaseStalls();
  ASSERT_TRUE(Pump([&] { return Row(*p, T::DownloadResTest, 1) != S::TESTING; }, 0.001));
  EXPECT_EQ(Row(*p, T::DownloadResTest, 1), S::SUCCESS);
  EXPECT_EQ(Row(*p, T::DownloadResTest, 0), S::FAILED);
}

TEST_F(NetTestPanelTest, SSOKindRestartedWithin90sIgnoresTheEarlierRun) {
  Testkit::LoopbackServer server;
  server.Route("/sso/ssoGetIP", {.stall = true});
  SetSSO({server.Url("/sso/"), server.Url("/sso/")});
  HybridUI_NetTestPanel* p = ShowAndOpen(ENetTestPanelType::Hybrid);
  p->OnClickBtnStart();
  ASSERT_TRUE(Pump([&] { return Hybrid_SSOTester::Testing(); }, 0.05));
  ASSERT_TRUE(server.WaitForInFlight(2));
  EXPECT_EQ(Shown(*p, T::NetWorkSSOTest), std::vector<std::string>(2, Word(S::TESTING)));
  p->OnClickBtnStop();
  player.Step();
  EXPECT_EQ(Shown(*p, T::NetWorkSSOTest), std::vector<std::string>(2, Word(S::INTERRUPT)));

  // The servers answer now; the stalled probes of the first run are still out.
  server.Route("/sso/ssoGetIP", {200, R"({"succ":true,"ip":"127.0.0.1"})", "application/json"});
  p->OnClickBtnStart();
  EXPECT_EQ(Row(*p, T::NetWorkSSOTest, 0), S::DEFAULT);
  ASSERT_TRUE(Pump([&] { return p->TestId == 0 && Hybrid_SSOTester::Testing(); }, 0.05));
  // Clearing the set stopped the first run's testers; their "not passed"
  // went to the first run and changed no row of this one.
  EXPECT_EQ(Row(*p, T::NetWorkSSOTest, 0), S::TESTING);
  EXPECT_EQ(Row(*p, T::NetWorkSSOTest, 1), S::TESTING);
  ASSERT_TRUE(Pump([&] { return p->TestId != 0; }, 0.05));
  EXPECT_EQ(Row(*p, T::NetWorkSSOTest, 0), S::SUCCESS);
  EXPECT_EQ(Row(*p, T::NetWorkSSOTest, 1), S::SUCCESS);
  // Close clears the panel's tester set.
  ASSERT_TRUE(Hybrid_SSOTester::GetTester(0));
  p->OnClickBtnClose();
  EXPECT_FALSE(Hybrid_SSOTester::GetTester(0));
  server.ReleaseStalls();
}

TEST_F(NetTestPanelTest, SSOKindReportsEachServer) {
  Testkit::LoopbackServer server;
  server.Route("/a/ssoGetIP", {200, R"({"succ":true})", "application/json", {}, 200});
  server.Route("/b/ssoGetIP", {200, R"({"succ":false})", "application/json"});
  SetSSO({server.Url("/a/"), server.Url("/b/"), server.Url("/missing/")});
  HybridUI_NetTestPanel* p = ShowAndOpen(ENetTestPanelType::Hybrid);
  p->OnClickBtnStart();
  ASSERT_TRUE(Pump([&] { return p->TestId != 0 && p->TestId == p->TargetId; }, 0.05));
  player.Step();
  EXPECT_EQ(Shown(*p, T::NetWorkSSOTest), (std::vector<std::string>{Word(S::SUCCESS), Word(S::FAILED), Word(S::FAILED)}));
}

TEST_F(NetTestPanelTest, GameServerKindThroughTheMainModule) {
  Testkit::LoopbackServer server;
  server.Route("/cdn/tester", {200, "probe", "text/plain"});
  FakeMain::cdn = {server.Url("/cdn/")};
  FakeMain::game = {"game.one.com:9000", "game.two.cn:9000"};
  ASSERT_TRUE(FakeMain::Load());
  HybridNetTestUtility::SetMainModule("Test.PanelMain");
  HybridUI_NetTestPanel* p = ShowAndOpen(ENetTestPanelType::Initial);
  EXPECT_EQ(Titles(*p).size(), 3u);
  EXPECT_EQ(Names(*p, T::DownloadResTest), std::vector<std::string>{"[7893A5]1001[-]"});
  EXPECT_EQ(Names(*p, T::GameConnectTest), (std::vector<std::string>{"[7893A5]GOC0[-]", "[7893A5]GTC1[-]"}));

  p->OnClickBtnStart();
  ASSERT_TRUE(Pump([&] { return FakeMain::starts == 1; }, 0.01));
  player.Step();
  EXPECT_EQ(Shown(*p, T::GameConnectTest), std::vector<std::string>(2, Word(S::TESTING)));
  // The hot side reports from a thread of its own; an index past the rows
  // is ignored.
  auto report = FakeMain::report;
  std::thread([report] {
    report(1, false);
    report(5, true);
  }).join();
  player.Step();
  EXPECT_EQ(Shown(*p, T::GameConnectTest), (std::vector<std::string>{Word(S::TESTING), Word(S::FAILED)}));
  EXPECT_TRUE(p->IsTesting());

  // Stop: open rows interrupted, the hot side told.
  p->OnClickBtnStop();
  EXPECT_EQ(FakeMain::stops, 1);
  player.Step();
  EXPECT_EQ(Shown(*p, T::GameConnectTest), (std::vector<std::string>{Word(S::INTERRUPT), Word(S::FAILED)}));
  EXPECT_EQ(Tip(*p), "Interrupted");
  EXPECT_EQ(Row(*p, T::DownloadResTest, 0), S::SUCCESS);

  // Start again; the first test's late report lands nowhere.
  p->OnClickBtnStart();
  report(0, true);
  EXPECT_EQ(Row(*p, T::GameConnectTest, 0), S::DEFAULT);
  ASSERT_TRUE(Pump([&] { return FakeMain::starts == 2; }, 0.01));
  report(0, true);
  EXPECT_EQ(Row(*p, T::GameConnectTest, 0), S::TESTING);
  FakeMain::report(0, true);
  FakeMain::report(1, true);
  ASSERT_TRUE(Pump([&] { return p->Finished(); }, 0.05));
  player.Step();
  EXPECT_EQ(Shown(*p, T::GameConnectTest), std::vector<std::string>(2, Word(S::SUCCESS)));

  // Callbacks outliving the panel and its info objects read as gone.
  auto latest = FakeMain::report;
  auto redraw = TestStateInfoBase::UpdateGameUI();
  HybridUI_NetTestPanel::Hide();
  player.Step();
  ASSERT_FALSE(Panel());
  latest(0, false);
  redraw();
}

TEST_F(NetTestPanelTest, GameServerKindWithoutAddressesShowsNoValidDataAndEndsAfterOneSecond) {
  FakeMain::cdn = {};
  FakeMain::game = {};
  ASSERT_TRUE(FakeMain::Load());
  HybridNetTestUtility::SetMainModule("Test.PanelMain");
  HybridUI_NetTestPanel* p = ShowAndOpen(ENetTestPanelType::Initial);
  ASSERT_EQ(Titles(*p).size(), 3u);
  EXPECT_EQ(Names(*p, T::GameConnectTest), std::vector<std::string>{"[7893A5]No Valid Data[-]"});
  EXPECT_EQ(Shown(*p, T::GameConnectTest), std::vector<std::string>{Word(S::FAILED)});
  p->OnClickBtnStart();
  while (p->TestId != 2 && p->TargetId >= 0) player.Step(0.25);
  ASSERT_EQ(p->TestId, 2);
  const double t0 = Platform::Time::time();
  while (p->TargetId >= 0) player.Step(0.25);
  EXPECT_NEAR(Platform::Time::time() - t0, 1.0, 0.26);
  player.Step(0.25);
  EXPECT_TRUE(p->Finished());
  EXPECT_EQ(FakeMain::starts, 0) << "no addresses: the hot side is not asked";
  EXPECT_EQ(Shown(*p, T::GameConnectTest), std::vector<std::string>{Word(S::FAILED)});
}

TEST_F(NetTestPanelTest, StopDuringTheDownloadKindLeavesLaterKindsWaiting) {
  Testkit::LoopbackServer server;
  server.Route("/cdn/tester", {.stall = true});
  FakeMain::cdn = {server.Url("/cdn/"), server.Url("/cdn2/")};
  FakeMain::game = {"g.h.i"};
  ASSERT_TRUE(FakeMain::Load());
  HybridNetTestUtility::SetMainModule("Test.PanelMain");
  HybridUI_NetTestPanel* p = ShowAndOpen(ENetTestPanelType::Login);
  p->OnClickBtnStart();
  ASSERT_TRUE(Pump([&] { return Row(*p, T::DownloadResTest, 0) == S::TESTING; }, 0.05));
  ASSERT_TRUE(Platform::UIEvents::Click(p->btnStop.Get()));
  player.Step();
  EXPECT_EQ(Shown(*p, T::DownloadResTest), std::vector<std::string>(2, Word(S::INTERRUPT)));
  EXPECT_EQ(Shown(*p, T::GameConnectTest), std::vector<std::string>{Word(S::DEFAULT)});
  EXPECT_EQ(Tip(*p), "Interrupted");
  EXPECT_TRUE(StartVisible(*p));
  EXPECT_EQ(FakeMain::stops, 0);  // only the game-server kind tells the hot side
  // The download left in flight is given up by its time limit.
  ASSERT_TRUE(p->dSupport);
  for (int i = 0; i < 9; ++i) player.Step(0.5);
  EXPECT_FALSE(p->dSupport->downloading);
  server.ReleaseStalls();
}

}  // namespace
}  // namespace SorvaHybrid
