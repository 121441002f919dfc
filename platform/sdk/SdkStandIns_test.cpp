#include <gtest/gtest.h>

#include "platform/engine/Player.h"
#include "platform/sdk/AIHelpSupport.h"
#include "platform/sdk/AppsFlyer.h"
#include "platform/sdk/Haptics.h"

using namespace Platform;

namespace {

TEST(SdkStandIns, FailuresAreOutcomesUntilClearedAndSecretsAreNotRecorded) {
  AIHelpSupport::Recorder().Fail("Init", "network down");
  auto st = AIHelpSupport::Init("secret-app-key", "x.aihelp.net", "app_1");
  EXPECT_FALSE(st.ok);
  EXPECT_EQ(st.error, "network down");
  EXPECT_FALSE(AIHelpSupport::Initialized());
  AIHelpSupport::Recorder().Succeed("Init");
  EXPECT_TRUE(AIHelpSupport::Init("secret-app-key", "x.aihelp.net", "app_1"));
  EXPECT_TRUE(AIHelpSupport::Initialized());
  // Both calls are in the log, the failed one too, and neither shows the key.
  for (auto& c : AIHelpSupport::Recorder().Calls()) EXPECT_EQ(c.args, (std::vector<std::string>{"<set>", "x.aihelp.net", "app_1"}));
  EXPECT_EQ(AIHelpSupport::Recorder().Count("Init"), 2);

  Haptics::Recorder().Fail("PlayPreset", "no motor");
  EXPECT_FALSE(Haptics::PlayPreset(HapticPreset::Failure));
  // Failure is the fourth preset, counted from 0, so it is recorded as "3".
  EXPECT_EQ(Haptics::Recorder().Calls().back(), (SdkCall{"PlayPreset", {"3"}}));
}

class Receiver : public MonoBehaviour, public IAppsFlyerConversionData {
 public:
  SORVA_COMPONENT(Receiver)
  std::vector<std::string> got;
  // Each kind of event has its own prefix, so one list shows both kind and order.
  void onConversionDataSuccess(const std::string& d) override { got.push_back("ok:" + d); }
  void onConversionDataFail(const std::string& e) override { got.push_back("fail:" + e); }
  void onAppOpenAttribution(const std::string& d) override { got.push_back("open:" + d); }
  void onAppOpenAttributionFailure(const std::string& e) override { got.push_back("openfail:" + e); }
};

TEST(SdkStandIns, AttributionEventsReachALiveReceiverOnly) {
  Player player;
  auto* go = GameObject::Create("af");
  auto* r = go->AddComponent<Receiver>();
  ASSERT_TRUE(AppsFlyer::initSDK("dev", "id1", r));
  EXPECT_TRUE(AppsFlyer::DeliverConversionDataSuccess("{}"));
  EXPECT_TRUE(AppsFlyer::DeliverAppOpenAttributionFailure("e"));
  EXPECT_EQ(r->got, (std::vector<std::string>{"ok:{}", "openfail:e"}));
  Object::Destroy(go);
  // The event is expected to be dropped only after the destroy and this step; r must not be read
  // from here on.
  player.Step();
  EXPECT_FALSE(AppsFlyer::DeliverConversionDataSuccess("{}"));
}

}  // namespace
