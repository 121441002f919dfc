#include "startup/HybridUI_Auth.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "base/RuntimeData.h"
#include "bridge/BridgeSettings.h"
#include "bridge/HybridDuplicate.h"
#include "netprobe/ProbeTimer.h"
#include "netprobe/SSOTesterHttpWebRequest.h"
#include "platform/engine/Application.h"
#include "platform/engine/Console.h"
#include "platform/engine/Player.h"
#include "platform/engine/PlayerPrefs.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/World.h"
#include "platform/engine/Template.h"
#include "startup/HybridUISetup.h"
#include "startup/HybridUI_Eula.h"
#include "testkit/LoopbackServer.h"
#include "testkit/LoopbackWait.h"
#include "testkit/TempFolder.h"

namespace SorvaHybrid::Auth {
namespace {

using Testers = SorvaHot::SSOTester::SSOTesterBase<SorvaHot::SSOTester::SSOTesterHttpWebRequest>;
using Testkit::LoopbackRoute;
using Testkit::LoopbackServer;

const LoopbackRoute kPassProbe{200, R"({"succ":true})", "application/json"};
const std::string kNumber = "13800138000";

struct AuthTest : ::testing::Test {
  std::optional<Platform::Player> player;
  std::filesystem::path dir;
  LoopbackServer sso;
  HybridUI_Auth* panel = nullptr;
  std::shared_ptr<SorvaHot::SSOTester::ManualProbeTimer> timer = std::make_shared<SorvaHot::SSOTester::ManualProbeTimer>();

  void SetUp() override {
    Platform::Console::SetEcho(false);
    dir = Testkit::MakeTempFolder("sorva-auth");
    Platform::Application::Reset();
    Platform::Application::SetPersistentDataPath(dir.string());
    Platform::PlayerPrefs::Reload();
    Platform::Resources::SetFolder("config/resources");
    Platform::Resources::Install("BridgeSettings", R"({"_identityKey": "Tk4Identity0Key9"})");
    SorvaHot::BridgeSettings::Unload();
    SorvaHot::SSOTester::ProbeTimer::Install(timer);
    player.emplace();
    HybridUISetup::Install();
    Platform::PlayerPrefs::SetInt("SORVA_CN_EULA_KEY", 1);
    sso.Route("/sso/ssoGetIP", kPassProbe);
  }
  void TearDown() override {
    sso.ReleaseStalls();
    player.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // The build's SSO servers, probed until the run has ended.
  void Probe(const std::vector<std::string>& bases) {
    nlohmann::json rd = {{"_version", "1.0.0"}, {"_channel", "sorva_cn"}, {"_serverSSOUrls", bases}};
    Platform::Resources::Install("RuntimeData", rd.dump());
    SorvaBuild::RuntimeData::Unload();
    Testers::Init(bases);
    Testers::TestUrls();
    ASSERT_TRUE(Testkit::WallUntil([] { return Testers::AllFinished(); }));
  }
  void ProbeLoopback() { Probe({sso.Url("/sso/")}); }

  void Open() {
    auto go = Platform::TemplateLoader::InstantiateResource("UI/AuthPanel");
    ASSERT_TRUE(go);
    panel = go->GetComponent<HybridUI_Auth>();
    ASSERT_TRUE(panel);
  }
  void Step(double dt = 0.1) { player->Step(dt); }
  // Frames of 0.1 s with a real pause for loopback I/O to land.
  template <class F>
  bool StepUntil(F done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < limit) {
      Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  void Type(const Platform::Handle<HybridUI_AuthInput>& in, const std::string& text) { in->_input->Type(text); }
  bool Click(const std::string& path) { return Platform::UIEvents::Click(panel->gameObject()->FindChild(path)); }
  std::string CountDown() { return panel->_sendCheckCountDown->text(); }
  bool Blocked() { return panel->_block->activeSelf(); }
  // Sends a code request for kNumber and waits for the reply to land.
  void RequestCode(const std::string& reply) {
    sso.Route("/sso/douyinQuerySMS", {200, reply, "application/json"});
    const size_t before = sso.Count("/sso/douyinQuerySMS");
    ASSERT_TRUE(Click("Buttons/SendCheck"));
    ASSERT_TRUE(StepUntil([&] { return sso.Count("/sso/douyinQuerySMS") > before && !Blocked(); }));
  }
};

TEST_F(AuthTest, CodeRequestStartsACountdownThatGrowsByAMinutePerCode) {
  ProbeLoopback();
  Open();
  Step();
  EXPECT_FALSE(panel->_btnSendCheck->IsEnabled());  // nothing typed yet
  Type(panel->_cellphone, kNumber);
  Step();
  ASSERT_TRUE(panel->_btnSendCheck->IsEnabled());
  EXPECT_FALSE(panel->_btnConfirm->IsEnabled());
  RequestCode(R"({"action": 1, "succ": true})");
  const auto req = sso.Requests().back();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.target, "/sso/douyinQuerySMS");  // the number travels in the body only
  EXPECT_EQ(req.body, "cell_num=" + kNumber);
  EXPECT_FLOAT_EQ(panel->_uidata.CheckCD, 180);
  EXPECT_EQ(panel->_uidata.NextCheckCD, 240);

  Step(0.4);  // 179.6 left
  EXPECT_EQ(CountDown(), "2:59");
  EXPECT_FALSE(panel->_cellphone->IsEnabled());
  EXPECT_FALSE(panel->_btnSendCheck->IsEnabled());
  EXPECT_TRUE(panel->_btnConfirm->IsEnabled());  // the number the code went to
  panel->OnSendCheckClick();                     // ignored while counting
  Step(174.4);                                   // 5.2 left
  EXPECT_EQ(CountDown(), "0:05");
  Step(0.5);
  EXPECT_EQ(CountDown(), "0:04");
  Step(5.0);
  EXPECT_EQ(CountDown(), "");
  EXPECT_TRUE(panel->_cellphone->IsEnabled());
  Step();
  EXPECT_TRUE(panel->_btnSendCheck->IsEnabled());
  EXPECT_EQ(sso.Count("/sso/douyinQuerySMS"), 1u);

  RequestCode(R"({"succ": true})");
  Step(0.1);
  EXPECT_EQ(CountDown(), "3:59");
  EXPECT_EQ(panel->_uidata.NextCheckCD, 300);
}

TEST_F(AuthTest, RefusedNumberWithError1042OffersAnonymousPlay) {
  ProbeLoopback();
  Open();
  Type(panel->_cellphone, kNumber);
  Step();
  RequestCode(R"({"succ": false, "err": 1042})");
  Step();
  EXPECT_TRUE(panel->_wrongCellphone->activeSelf());
  EXPECT_FALSE(panel->_btnSendCheck->IsEnabled());
  EXPECT_TRUE(panel->_anonymousBtn->activeSelf());
  EXPECT_FLOAT_EQ(panel->_uidata.CheckCD, 0);
  // Another number: the warning goes; the refused one brings it back.
  panel->_cellphone->_input->SetValue("13900139000");
  Step();
  EXPECT_FALSE(panel->_wrongCellphone->activeSelf());
  EXPECT_TRUE(panel->_btnSendCheck->IsEnabled());
  panel->_cellphone->_input->SetValue(kNumber);
  Step();
  EXPECT_TRUE(panel->_wrongCellphone->activeSelf());

  ASSERT_TRUE(Click("Buttons/Anonymous"));
  EXPECT_TRUE(panel->_anonymousObj->activeSelf());
  ASSERT_TRUE(Click("AnonymousAsk/No"));
  EXPECT_FALSE(panel->_anonymousObj->activeSelf());
  panel->OnAnonymousClick();
  ASSERT_TRUE(Click("AnonymousAsk/Yes"));
  EXPECT_TRUE(panel->Success());
  EXPECT_FALSE(panel->gameObject()->activeSelf());
  EXPECT_FALSE(HybridDuplicate::GetUserId());
}

TEST_F(AuthTest, OtherRefusalsMarkTheNumberWithoutOfferingAnonymousPlay) {
  ProbeLoopback();
  Open();
  Type(panel->_cellphone, kNumber);
  Step();
  RequestCode(R"({"succ": false, "err": 7})");
  Step();
  EXPECT_TRUE(panel->_wrongCellphone->activeSelf());
  EXPECT_FALSE(panel->_anonymousBtn->activeSelf());
}

TEST_F(AuthTest, LoginReplyStoresTheIdentityOnlyWithAnIdAndAKey) {
  struct Case {
    const char* reply;
    bool logsIn;
  } cases[] = {
      {R"({"succ": true, "user": {"id": 0, "au_k": "k"}})", false},
      {R"({"succ": true, "user": {"id": 42, "au_k": ""}})", false},
      {R"({"succ": true, "user": {"id": 42, "au_k": "key-42"}})", true},
  };
  ProbeLoopback();
  Open();
  Type(panel->_cellphone, kNumber);
  Step();
  RequestCode(R"({"succ": true})");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    sso.Route("/sso/douyinQueryUser", {200, c.reply, "application/json"});
    panel->_check->_input->SetValue("1234");
    Step();
    const size_t before = sso.Count("/sso/douyinQueryUser");
    ASSERT_TRUE(Click("Buttons/Confirm"));
    ASSERT_TRUE(StepUntil([&] { return sso.Count("/sso/douyinQueryUser") > before && !Blocked(); }));
    const auto req = sso.Requests().back();
    EXPECT_EQ(req.target, "/sso/douyinQueryUser");  // the code never sits in a URL
    EXPECT_EQ(req.body, "channel=cell&ch_uid=" + kNumber + "&v_code=1234");
    EXPECT_EQ(panel->Success(), c.logsIn);
    if (c.logsIn) {
      EXPECT_FALSE(panel->gameObject()->activeSelf());
      EXPECT_EQ(HybridDuplicate::GetUserId(), "42");
      EXPECT_EQ(HybridDuplicate::GetAuthKey().value, "key-42");
    } else {
      EXPECT_EQ(panel->_check->Value(), "");  // cleared for another try
      EXPECT_TRUE(panel->_check->_notifier->enabled());
      panel->_check->_notifier->SetEnabled(false);
    }
  }
}

TEST_F(AuthTest, ConfirmWithABadCodeClearsItAndSendsNothing) {
  ProbeLoopback();
  Open();
  Type(panel->_cellphone, kNumber);
  panel->_check->_input->SetValue("12");  // too short for the pattern
  panel->OnConfirmClick();
  Step();
  EXPECT_EQ(panel->_check->Value(), "");
  EXPECT_EQ(sso.Count("/sso/douyinQueryUser"), 0u);
}

TEST_F(AuthTest, CountdownSurvivesAQuitAndTheNumberStaysAccepted) {
  ProbeLoopback();
  Open();
  Type(panel->_cellphone, kNumber);
  Step();
  RequestCode(R"({"succ": true})");
  Step(79.5);  // 100.5 left
  EXPECT_FLOAT_EQ(panel->_uidata.CheckCD, 100.5f);
  player.reset();  // a normal quit
  Platform::PlayerPrefs::Reload();
  auto saved = HybridUI_Auth::UIData::FromJson(Platform::PlayerPrefs::GetString("yufee"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->Cellphone, kNumber);

  player.emplace();
  Open();
  EXPECT_FALSE(Platform::PlayerPrefs::HasKey("yufee"));  // read once, then deleted
  EXPECT_FLOAT_EQ(panel->_uidata.CheckCD, 100.5f);
  EXPECT_EQ(panel->_uidata.NextCheckCD, 240);
  EXPECT_EQ(panel->_cellphone->Value(), kNumber);
  Step(0.1);
  EXPECT_EQ(CountDown(), "1:40");
  EXPECT_FALSE(panel->_cellphone->IsEnabled());
  EXPECT_FALSE(panel->_btnSendCheck->IsEnabled());
  EXPECT_TRUE(panel->_btnConfirm->IsEnabled());
}

TEST_F(AuthTest, WithoutAPassedServerEveryRequestEndsAtOnce) {
  sso.Route("/sso/ssoGetIP", {500, "down"});
  ProbeLoopback();
  Open();
  Type(panel->_cellphone, kNumber);
  Step();
  panel->OnSendCheckClick();
  EXPECT_FALSE(Blocked());
  // A server that passes later changes nothing for this panel.
  timer->Advance(91'000);  // the first run's watchdog ends it
  sso.Route("/sso/ssoGetIP", kPassProbe);
  ProbeLoopback();
  ASSERT_TRUE(Testers::AnyPassed());
  panel->OnSendCheckClick();
  EXPECT_FALSE(Blocked());
  EXPECT_EQ(sso.Count("/sso/douyinQuerySMS"), 0u);
}

TEST_F(AuthTest, FailingServersAreTriedThreeTimesEachThenTheRequestEndsSilently) {
  LoopbackServer second;
  second.Route("/sso/ssoGetIP", kPassProbe);
  // The first reply waits at the gate: replies that all land before the
  // routine first looks would end the request inside the click.
  sso.Route("/sso/douyinQuerySMS", {.status = 503, .body = "busy", .hold = true});
  second.Route("/sso/douyinQuerySMS", {200, "not json"});
  Probe({sso.Url("/sso/"), second.Url("/sso/")});
  Open();
  Type(panel->_cellphone, kNumber);
  Step();
  panel->OnSendCheckClick();
  EXPECT_TRUE(Blocked());
  sso.OpenGate();
  ASSERT_TRUE(StepUntil([&] { return !Blocked(); }));
  EXPECT_EQ(sso.Count("/sso/douyinQuerySMS"), 3u);
  EXPECT_EQ(second.Count("/sso/douyinQuerySMS"), 3u);
  EXPECT_FLOAT_EQ(panel->_uidata.CheckCD, 0);
  Step();
  EXPECT_TRUE(panel->_btnSendCheck->IsEnabled());
}

TEST_F(AuthTest, ConsentScreenOpensWhileNotAgreed) {
  struct Case {
    std::optional<int> key;
    bool opens;
  } cases[] = {{std::nullopt, true}, {-1, true}, {0, false}, {1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key ? *c.key : 99);
    Platform::PlayerPrefs::DeleteKey("SORVA_CN_EULA_KEY");
    if (c.key) Platform::PlayerPrefs::SetInt("SORVA_CN_EULA_KEY", *c.key);
    Open();
    EXPECT_EQ(Platform::GameObject::Find("CNEULAUI") != nullptr, c.opens);
    if (auto* eula = Platform::GameObject::Find("CNEULAUI")) Platform::Object::Destroy(eula);
    Platform::Object::Destroy(panel->gameObject());
    Step();
  }
  // One screen at a time.
  Platform::PlayerPrefs::DeleteKey("SORVA_CN_EULA_KEY");
  Open();
  Open();
  int screens = 0;
  for (auto& r : Platform::SceneManager::GetActiveScene()->roots()) screens += r->name() == "CNEULAUI";
  EXPECT_EQ(screens, 1);
}

TEST_F(AuthTest, EulaPanelConfirmSavesAtOnceAndQuitLeavesTheKey) {
  Platform::PlayerPrefs::DeleteKey("SORVA_CN_EULA_KEY");
  Platform::PlayerPrefs::Save();
  auto* root = Platform::TemplateLoader::InstantiateResource("UI/EulaPanel").Get();
  ASSERT_TRUE(root);
  auto* eula = root->GetComponent<HybridUI_Eula>();
  ASSERT_TRUE(Platform::UIEvents::Click(root->FindChild("Refuse")));
  EXPECT_TRUE(eula->_notice->activeSelf());
  ASSERT_TRUE(Platform::UIEvents::Click(root->FindChild("Notice/Wait")));
  EXPECT_FALSE(eula->_notice->activeSelf());
  eula->OnBtnQuitClick();
  EXPECT_TRUE(Platform::Application::QuitRequested());
  Platform::PlayerPrefs::Reload();
  EXPECT_EQ(Platform::PlayerPrefs::GetInt("SORVA_CN_EULA_KEY", -1), -1);
  ASSERT_TRUE(Platform::UIEvents::Click(root->FindChild("Confirm")));
  EXPECT_FALSE(root->activeSelf());
  Platform::PlayerPrefs::Reload();  // on disk already
  EXPECT_EQ(Platform::PlayerPrefs::GetInt("SORVA_CN_EULA_KEY", -1), 1);
}

}  // namespace
}  // namespace SorvaHybrid::Auth
