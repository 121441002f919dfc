#include "bridge/DMABridge.h"

#include <gtest/gtest.h>

#include "base/Logger.h"
#include "base/RuntimeData.h"
#include "bridge/AppsFlyerObjectScript.h"
#include "bridge/BaseDefine_Split.h"
#include "bridge/GlobalBridge.h"
#include "bridge/TestEnv_test.h"
#include "platform/engine/Player.h"
#include "platform/sdk/AppsFlyer.h"

using namespace SorvaHot;
using Platform::AppsFlyer;
using Platform::Console;
using Platform::PlayerPrefs;
using bridgetest::Env;

namespace {

using bridgetest::Lines;
using V = std::vector<std::string>;

// The two flags get opposite values, which are swapped for the second restart, so a mix-up of
// their keys would show.
TEST(DMABridge, ConsentFlagsStartFalseAndSurviveARestart) {
  Env env;
  EXPECT_FALSE(DMABridge::IsGdprUser());
  EXPECT_FALSE(DMABridge::Accepted());
  // Reading a flag must not write a default: the key is still absent and the fallback comes back.
  EXPECT_EQ(PlayerPrefs::GetInt("svxgdprusr", -1), -1);
  DMABridge::SetIsGdprUser(true);
  DMABridge::SetAccepted(false);
  PlayerPrefs::Reload();  // a restart: read back from disk
  EXPECT_TRUE(DMABridge::IsGdprUser());
  EXPECT_FALSE(DMABridge::Accepted());
  EXPECT_EQ(PlayerPrefs::GetInt("svxgdprusr", -1), 1);
  // A refusal is stored as 0 and so stays distinct from the -1 of an unset key.
  EXPECT_EQ(PlayerPrefs::GetInt("svxgdpracc", -1), 0);
  DMABridge::SetIsGdprUser(false);
  DMABridge::SetAccepted(true);
  PlayerPrefs::Reload();
  EXPECT_FALSE(DMABridge::IsGdprUser());
  EXPECT_TRUE(DMABridge::Accepted());
  PlayerPrefs::SetInt("svxgdpracc", 7);  // any positive value reads true
  EXPECT_TRUE(DMABridge::Accepted());
}

// Runs one routing call per case, with recording procedures or with empty ones, and shows that the
// console lines are printed either way.
TEST(DMABridge, ConsentIsRoutedWithItsConsoleLines) {
  Env env;
  std::vector<std::string> calls;
  struct Case {
    std::function<void()> run;
    bool installed;
    // The expected console lines in order, and the procedure calls that must arrive. Empty procs
    // means that no procedure may be reached, as in the FA cases.
    V lines, procs;
  } cases[] = {
      {[] { DMABridge::AFSetConsent(true, false); }, true, {"AFSetConsent(True, False)", "AFSetGDPR(False, False)"}, {"gdpr(False, False)"}},
      {[] { DMABridge::AFSetConsent(true, true); }, true, {"AFSetConsent(True, True)", "AFSetGDPR(True, True)"}, {"gdpr(True, True)"}},
      {[] { DMABridge::AFSetConsent(false, true); }, true, {"AFSetConsent(False, True)", "AFSetNonGDPR"}, {"nongdpr"}},
      {[] { DMABridge::AFSetConsent(true, false); }, false, {"AFSetConsent(True, False)", "AFSetGDPR(False, False)"}, {}},
      {[] { DMABridge::AFSetNonGDPR(); }, false, {"AFSetNonGDPR"}, {}},
      {[] { DMABridge::FASetConsent(true, true); }, true, {"FASetConsent(True, True)", "FASetGDPR(True, True, True, True)"}, {}},
      {[] { DMABridge::FASetConsent(true, false); }, true, {"FASetConsent(True, False)", "FASetGDPR(False, False, False, False)"}, {}},
      {[] { DMABridge::FASetConsent(false, false); }, true, {"FASetConsent(False, False)", "FASetNonGDPR"}, {}},
  };
  for (auto& c : cases) {
    // Names the case by its first line, so lines must not be empty.
    SCOPED_TRACE(c.lines.front());
    calls.clear();
    // Set anew in each round, since the procedures are static and those of the last case would
    // otherwise remain.
    if (c.installed) DMABridge::AFInit([&](bool a, bool b) { calls.push_back(Format("gdpr({0}, {1})", a, b)); }, [&] { calls.push_back("nongdpr"); });
    else DMABridge::AFInit(nullptr, nullptr);
    // Starts after the set-up, so that just the lines of run() are compared.
    Console::StartCapture();
    c.run();
    EXPECT_EQ(Lines(), c.lines);
    EXPECT_EQ(calls, c.procs);
  }
}

void InstallBuild() {
  Platform::Resources::Install("RuntimeData", R"({"_afDevKey": "dev-key-123", "_appleID": "id998877"})");
  // Makes the next read take the values installed above.
  SorvaBuild::RuntimeData::Unload();
}

// Wakes the component under four stored consent states, compares the consent that reached the SDK
// and the order of its calls, then destroys the object and expects the stop.
TEST(AppsFlyerObjectScript, WakeConfiguresStartsAndAppliesStoredConsentDestroyStops) {
  struct Case {
    const char* name;
    int gdprUser, accepted;  // -1: unset
    // nullopt means that the SDK must not have been told anything about consent.
    std::optional<Platform::AppsFlyerConsent> consent;
    bool loggedUnknown;
  } cases[] = {
      {"acceptedInRegion", 1, 1, Platform::AppsFlyerConsent::ForGDPRUser(true, true), false},
      {"acceptedOutside", 0, 1, Platform::AppsFlyerConsent::ForNonGDPRUser(), false},
      {"notAccepted", 1, 0, std::nullopt, true},
      {"fresh", -1, -1, std::nullopt, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Env env;
    InstallBuild();
    AppsFlyer::Reset();
    if (c.gdprUser >= 0) DMABridge::SetIsGdprUser(c.gdprUser == 1);
    // -1 skips the setter, so "fresh" leaves the key absent while "notAccepted" stores 0. Both
    // must end with consent unknown.
    if (c.accepted >= 0) DMABridge::SetAccepted(c.accepted == 1);
    // The unknown-consent line goes through Logger and not straight to Console, so debug mode is
    // on for this check and off again at the end.
    Logger::SetDebug(true);
    Platform::Player player;
    Console::StartCapture();
    auto* go = Platform::GameObject::Create("AppsFlyerObject");
    // Awake runs inside AddComponent, which is why the checks below need no Step first.
    go->AddComponent<AppsFlyerObjectScript>();
    EXPECT_EQ(Console::Contains("gdpr not accepted, leave it as unknown"), c.loggedUnknown);
    EXPECT_EQ(AppsFlyer::Consent(), c.consent);
    EXPECT_TRUE(AppsFlyer::Started());
    auto calls = AppsFlyer::Recorder().Calls();
    // This call occurs in the accepted cases only, and its effect is checked above through
    // Consent(). Without it one expected list fits all four cases.
    std::erase_if(calls, [](auto& call) { return call.method == "setConsentData"; });
    // Order counts: the settings come before initSDK, and startSDK comes last. The key is expected
    // as "<set>", not as its text.
    EXPECT_EQ(calls, (std::vector<Platform::SdkCall>{{"setIsDebug", {"false"}},
                                                      {"setCollectAndroidID", {"true"}},
                                                      {"setCollectIMEI", {"true"}},
                                                      {"setCollectOaid", {"true"}},
                                                      {"setMinTimeBetweenSessions", {"2"}},
                                                      {"setHost", {"af.example.test"}},
                                                      {"initSDK", {"<set>", "id998877", "receiver"}},
                                                      {"startSDK", {}}}));
    // The developer key must not appear in any captured line.
    for (auto& l : Console::Captured()) EXPECT_EQ(l.text.find("dev-key-123"), std::string::npos);
    Platform::Object::Destroy(go);
    // Destroy takes effect during the step, so OnDestroy and its stopSDK can be checked only
    // afterwards.
    player.Step();
    EXPECT_FALSE(AppsFlyer::Started());
    EXPECT_EQ(AppsFlyer::Recorder().Calls().back(), (Platform::SdkCall{"stopSDK", {"true"}}));
    Logger::SetDebug(false);
  }
}

// Delivers conversion texts as the SDK would and watches both registry slots through setters
// installed here.
TEST(AppsFlyerObjectScript, NonOrganicConversionDataReachTheRegistrySlots) {
  Env env;
  InstallBuild();
  AppsFlyer::SetAttributionId("af-id-1");
  std::optional<std::string> data, data2;
  GlobalBridge::AFConversionData.SetData(nullptr, [&](std::string v) { data = v; });
  GlobalBridge::AFConversionData2.SetData(nullptr, [&](std::string v) { data2 = v; });
  Platform::Player player;
  // Waking registers the script as the receiver; the pointer is kept for the direct call further
  // down.
  auto* script = Platform::GameObject::Create("af")->AddComponent<AppsFlyerObjectScript>();
  // The extra "act":5 must not leak into the repacked record, whose act is 101 whatever the input
  // says.
  const std::string full = R"({"af_status":"Non-organic","media_source":"fb_ads","sorva_u_id":"77","is_first_launch":true,"act":5})";
  // In the third case sorva_u_id is the number 5, which is not a string and so reads as empty; ext
  // is then the bare "x".
  struct Case {
    std::string json;
    // The record expected in the first slot; nullopt means that neither slot is written.
    std::optional<std::string> stored;
  } cases[] = {
      {full, R"({"af_status":"","media_source":"","sorva_u_id":"","act":101,"err":1,"ext":"fb_ads;77","appsflyerId":"af-id-1"})"},
      {R"({"af_status":"Non-organic","media_source":"tiktok"})", R"({"af_status":"","media_source":"","sorva_u_id":"","act":101,"err":1,"ext":"tiktok","appsflyerId":"af-id-1"})"},
      {R"({"af_status":"Non-organic","media_source":"x","sorva_u_id":5})", R"({"af_status":"","media_source":"","sorva_u_id":"","act":101,"err":1,"ext":"x","appsflyerId":"af-id-1"})"},
      {R"({"af_status":"Organic","media_source":"fb_ads","sorva_u_id":"77"})", std::nullopt},
      {R"({"af_status":"non-organic","media_source":"fb_ads"})", std::nullopt},
      {R"({"media_source":"fb_ads"})", std::nullopt},
      {"not json", std::nullopt},
      {"[1,2]", std::nullopt},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.json);
    // Cleared so that a value left by the previous case cannot pass for a new write.
    data.reset();
    data2.reset();
    AppsFlyer::Recorder().Reset();
    EXPECT_TRUE(AppsFlyer::DeliverConversionDataSuccess(c.json));
    // Logging comes before the filter, so even "not json" must be logged.
    EXPECT_EQ(AppsFlyer::Recorder().Calls().front(), (Platform::SdkCall{"AFLog", {"didReceiveConversionData", c.json}}));
    EXPECT_EQ(data, c.stored);
    // The second slot carries the received text unchanged, unknown keys included.
    EXPECT_EQ(data2, c.stored ? std::optional<std::string>(c.json) : std::nullopt);
  }
  // Without setters the writes are dropped.
  GlobalBridge::AFConversionData.SetData(nullptr, nullptr);
  script->onConversionDataSuccess(full);
  // The getter was replaced by null as well, so the read gives empty text.
  EXPECT_EQ(GlobalBridge::BaseDefine_AFConversionData(), "");

  AppsFlyer::Recorder().Reset();
  AppsFlyer::DeliverConversionDataFail("e1");
  AppsFlyer::DeliverAppOpenAttribution("a2");
  AppsFlyer::DeliverAppOpenAttributionFailure("e3");
  EXPECT_EQ(AppsFlyer::Recorder().Calls(), (std::vector<Platform::SdkCall>{{"AFLog", {"didReceiveConversionDataWithError", "e1"}},
                                                                           {"AFLog", {"onAppOpenAttribution", "a2"}},
                                                                           {"AFLog", {"onAppOpenAttributionFailure", "e3"}}}));
}

// Tries one good answer, then three failures: a Java exception, an absent class and a platform
// other than Android.
TEST(BaseDefine_Split, CountryFallsBackToUSOnAnyFailure) {
  Env env;
  constexpr const char* kDevice = "com.quenlix.device.DeviceUtils";
  Platform::JavaHost::Answer(kDevice, "GetCountry", std::string("DE"));
  EXPECT_EQ(BaseDefine_Split::GetCountry(), "DE");
  Platform::JavaHost::Fail(kDevice, "GetCountry", "java.lang.RuntimeException: x");
  EXPECT_EQ(BaseDefine_Split::GetCountry(), "US");
  Platform::JavaHost::Reset();
  Platform::JavaHost::SetAbsent(kDevice);
  EXPECT_EQ(BaseDefine_Split::GetCountry(), "US");
  Platform::Application::SetPlatform(Platform::RuntimePlatform::LinuxPlayer);
  EXPECT_EQ(BaseDefine_Split::GetCountry(), "US");
  // Failed calls must release their Java handles too, so none may be left after the four calls.
  EXPECT_EQ(Platform::JavaHost::LiveHandles(), 0);
}

TEST(BaseDefine_Split, HarmonyFieldsStartEmptyAndAreReadWrite) {
  // These fields are static, so their start values can be seen only before anything in the process
  // sets them. A test that writes them has to come later.
  EXPECT_EQ(BaseDefine_Split::HarmonyGamePlayerId(), "");
  EXPECT_FALSE(BaseDefine_Split::HarmonyNeedBind());
  EXPECT_EQ(BaseDefine_Split::HarmonyUnionID(), "");
  BaseDefine_Split::SetHarmonyUnionID("huid-1");
  BaseDefine_Split::SetHarmonyNeedBind(true);
  EXPECT_EQ(BaseDefine_Split::HarmonyUnionID(), "huid-1");
  EXPECT_TRUE(BaseDefine_Split::HarmonyNeedBind());
}

TEST(BaseDefine_Split, ReadsTheFileWithItsConsoleLineAndPrintsFailures) {
  Env env;
  // The file exists but is empty, so the id must come from the preference. The "Read DID " line
  // with nothing after it shows that the file was tried first.
  env.Write("dvid.bin", "");
  PlayerPrefs::SetString("DeviceId", "pref-id");
  BaseDefine_Split::Init();
  Console::StartCapture();
  EXPECT_EQ(BaseDefine_Split::GetDeviceId().value, "pref-id");
  EXPECT_EQ(Lines(), V{"Read DID "});
  Console::StartCapture();
  EXPECT_EQ(BaseDefine_Split::LoadFromFile(env.Path("missing")), "");
  // The parent folders do not exist, so the write has to fail.
  EXPECT_FALSE(BaseDefine_Split::SaveToFile(env.Path("no/such/folder/f"), "x"));
  // One line for the failed read and one for the failed write.
  ASSERT_EQ(Console::Captured().size(), 2u);
  for (auto& l : Console::Captured()) EXPECT_EQ(l.level, Platform::LogLevel::Error);
}

}  // namespace
