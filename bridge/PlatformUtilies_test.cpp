/*
 * Drives the bridge's static entry points as game code would and checks what they leave behind:
 * textures, captured console lines, callback arguments and recorded haptics calls. The first three
 * tests build an Env, which resets the platform and gives them a temporary folder; the last two
 * work without one. StartCapture has to come before the calls whose output is compared through
 * Lines(). The scale hook and the debug flag outlive a test body, so the tests that set them put
 * them back at the end.
 */
#include "bridge/PlatformUtilies.h"

#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include "base/Logger.h"
#include "bridge/GlobalBridge.h"
#include "bridge/HapticsBridge.h"
#include "bridge/IosNativeBridge.h"
#include "bridge/SocialNetworkConnector_Split.h"
#include "bridge/TestEnv_test.h"
#include "platform/engine/Player.h"
#include "platform/sdk/Haptics.h"

using namespace SorvaHot;
using Platform::Console;
using bridgetest::Env;

namespace {

using bridgetest::Lines;
using V = std::vector<std::string>;

// A PNG written by stb's writer: pixel (x, y) = (x, y, x ^ y, 255) mod 256.
void WritePng(const std::string& path, int w, int h) {
  // Rows are packed at 4 bytes a pixel. Widening before the multiplication keeps the size out of
  // int arithmetic.
  std::vector<std::uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = static_cast<std::uint8_t>(x ^ y);
      p[3] = 255;
    }
  // The last argument is the row stride in bytes. ASSERT_TRUE returns from this helper only, so
  // the calling test goes on after a failure here.
  ASSERT_TRUE(stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4));
}

TEST(PlatformUtilies, WideImagesGoToTheScaleHookAt1024Wide) {
  Env env;
  struct Case {
    int w, h;
    // The size the hook must be asked for, or nullopt when it must not be called. The height
    // follows the width's ratio in integer division: 1000 * 1024 / 2048 = 500, while for 1500x1
    // the result 1 * 1024 / 1500 truncates to 0.
    std::optional<std::pair<int, int>> scaledTo;
  } cases[] = {
      {2048, 1000, std::pair{1024, 500}},
      {1025, 3, std::pair{1024, 2}},  // 3 * 1024 / 1025 = 2.997, truncated
      {1500, 1, std::pair{1024, 0}},
      {1024, 4096, std::nullopt},     // the height alone is never limited
      {7, 5, std::nullopt},
  };
  std::optional<std::pair<int, int>> seen;
  std::shared_ptr<Texture2D> seenTex;
  // Notes what was asked and leaves the pixels alone, so the requested size can be checked apart
  // from any scaling.
  GlobalBridge::SetBilinearScaleTexture([&](const std::shared_ptr<Texture2D>& t, int w, int h) {
    seen = std::pair{w, h};
    seenTex = t;
  });
  for (auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    // Cleared for each case, or a request left from the previous image would break the nullopt
    // cases and could satisfy the others.
    seen.reset();
    const std::string path = env.Path("img.png");
    WritePng(path, c.w, c.h);
    auto tex = PlatformUtilies::LoadImageAsTexture(path);
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), c.w);  // the recording hook does not resize
    EXPECT_EQ(tex->height(), c.h);
    EXPECT_EQ(seen, c.scaledTo);
    if (c.scaledTo) {
      EXPECT_EQ(seenTex, tex);  // the same texture, rescaled in place
    }
    // Byte offset of the bottom-right pixel. For 7x5 it is (4 * 7 + 6) * 4 = 136, where red must
    // be 6 and green 4; a picture loaded upside down would show green 0. Larger sizes wrap, so
    // 2048 wide expects 2047 mod 256 = 255.
    const size_t at = (static_cast<size_t>(c.h - 1) * c.w + (c.w - 1)) * 4;
    EXPECT_EQ(tex->pixels()[at + 0], static_cast<std::uint8_t>(c.w - 1));
    EXPECT_EQ(tex->pixels()[at + 1], static_cast<std::uint8_t>(c.h - 1));
  }
  // Without a hook a wide texture keeps its size.
  GlobalBridge::SetBilinearScaleTexture(nullptr);
  WritePng(env.Path("wide.png"), 2048, 2);
  EXPECT_EQ(PlatformUtilies::LoadImageAsTexture(env.Path("wide.png"))->width(), 2048);
}

// A missing or zero-length file gives nullptr, but bytes that do not decode give a 1x1 texture, so
// a non-null result does not prove that an image was read. None of the three cases logs a line.
TEST(PlatformUtilies, MissingEmptyAndUndecodableFiles) {
  Env env;
  Console::StartCapture();
  EXPECT_EQ(PlatformUtilies::LoadImageAsTexture(env.Path("none.png")), nullptr);
  env.Write("empty.png", "");
  EXPECT_EQ(PlatformUtilies::LoadImageAsTexture(env.Path("empty.png")), nullptr);
  EXPECT_TRUE(Lines().empty());
  env.Write("junk.png", "this is no image");
  auto tex = PlatformUtilies::LoadImageAsTexture(env.Path("junk.png"));
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->width(), 1);
  EXPECT_EQ(tex->height(), 1);
  EXPECT_TRUE(Lines().empty());
}

// Each callback is installed together with a companion game object. The WeChat pair serves one
// notification: "done" arrives, "again" does not, and the companion is gone after the next step.
// The replay pair delivers "recording", and nothing more arrives once StopRecording has run.
TEST(PlatformUtilies, CallbackPairsAreNotifiedThenClearedWithTheirCompanions) {
  Env env;
  Logger::SetDebug(true);
  Platform::Player player;
  Console::StartCapture();
  PlatformUtilies::WechatShareCallback("ok");
  PlatformUtilies::StopBroadcast();  // nothing installed: quiet
  EXPECT_EQ(Lines(), V{"WeChatShareCallback ok"});

  V got;
  auto* wx = Platform::GameObject::Create("wx");
  PlatformUtilies::SetWechatCallback([&](const std::string& s) { got.push_back("wx:" + s); }, wx);
  PlatformUtilies::WechatShareCallback("done");
  PlatformUtilies::WechatShareCallback("again");  // cleared by the first
  // Looking the companion up after a step leaves open whether it is destroyed at once or with the
  // frame.
  player.Step();
  EXPECT_EQ(Platform::GameObject::Find("wx"), nullptr);

  auto* rec = Platform::GameObject::Create("rec");
  // The behaviour sits on an object of its own, so it can still be called after the companion
  // "rec" has been dropped.
  auto* behaviour = Platform::GameObject::Create("replay")->AddComponent<GameReplayBehavior>();
  PlatformUtilies::SetReplayCallback([&](const std::string& s) { got.push_back("replay:" + s); }, rec);
  behaviour->ReplayStateCallback("recording");
  PlatformUtilies::StopRecording();
  behaviour->ReplayStateCallback("after-stop");
  player.Step();
  EXPECT_EQ(Platform::GameObject::Find("rec"), nullptr);
  EXPECT_EQ(got, (V{"wx:done", "replay:recording"}));

  // Starts the capture afresh, so the comparison below sees the two share calls alone.
  Console::StartCapture();
  PlatformUtilies::shareToWechat("t", "d", "l", true);
  PlatformUtilies::sharePictureToWechat("p", "l", false, 1, [&](const std::string&) { got.push_back("never"); });
  EXPECT_EQ(Lines(), (V{"Call ShareToWechat", "Call sharePictureToWechat"}));
  // Still the two entries from before: the picture share did not run the callback it was given.
  EXPECT_EQ(got.size(), 2u);
  for (bool b : {PlatformUtilies::IsSupportRecord(), PlatformUtilies::CanBroadcast(), PlatformUtilies::IsBroadcasting(),
                 PlatformUtilies::GetMicphoneEnabled(), PlatformUtilies::GetCameraEnabled()})
    EXPECT_FALSE(b);
  Logger::SetDebug(false);
}

// Presets 0 to 8 are accepted; 9 and -1 leave the SDK uninitialised and record nothing. The first
// accepted call adds one Initialize ahead of its preset, so six calls give seven records, and
// Vibrate shows up as preset 3. Nothing here resets Haptics, so the opening checks need it
// untouched earlier in the process.
TEST(HapticsBridge, PresetsInRangeInitialiseOnceOthersDoNothing) {
  using Platform::Haptics;
  HapticsBridge::Haptic(9, true, true);
  HapticsBridge::Haptic(-1, false, false);
  EXPECT_FALSE(Haptics::Initialized());
  EXPECT_TRUE(Haptics::Recorder().Calls().empty());
  HapticsBridge::Haptic(3, false, false);
  HapticsBridge::Vibrate();
  HapticsBridge::Haptic(0, false, false);
  HapticsBridge::Haptic(8, false, false);
  HapticsBridge::StopAllHaptics(true);
  HapticsBridge::SetHapticsActive(false);
  EXPECT_EQ(Haptics::Recorder().Calls(), (std::vector<Platform::SdkCall>{{"Initialize", {}},
                                                                          {"PlayPreset", {"3"}},
                                                                          {"PlayPreset", {"3"}},
                                                                          {"PlayPreset", {"0"}},
                                                                          {"PlayPreset", {"8"}},
                                                                          {"StopAllHaptics", {}},
                                                                          {"SetHapticsActive", {"false"}}}));
  // Both capabilities are needed; either one alone still means unsupported.
  struct Case {
    bool advanced, version, supported;
  } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
  for (auto& c : cases) {
    Haptics::SetCapabilities(c.advanced, c.version);
    EXPECT_EQ(HapticsBridge::HapticsSupported(), c.supported);
  }
}

// The sign-in calls run their callback before they return, which is why got and login can be read
// straight away. The share calls only have their log lines checked.
TEST(ServiceStubs, GameCenterAndOtherPlatformEntryPointsAnswerEmpty) {
  Console::SetEcho(false);
  Console::StartCapture();
  std::vector<std::pair<std::string, std::string>> got;
  // Without a callback the call logs 0 and 1 and leaves; with one it logs 0 and 8 and answers, so
  // got ends with a single entry.
  SocialNetworkConnector_Split::LoginGameCenterWithVerificationSignature(nullptr, true);
  SocialNetworkConnector_Split::LoginGameCenterWithVerificationSignature([&](std::string a, std::string b) { got.emplace_back(a, b); }, false);
  EXPECT_EQ(Lines(), (V{"LoginGameCenterWithVerificationSignature 0 useFetchApi = True", "LoginGameCenterWithVerificationSignature 1",
                        "LoginGameCenterWithVerificationSignature 0 useFetchApi = False", "LoginGameCenterWithVerificationSignature 8"}));
  // Compared as text, so the key order and the unquoted 0 of Timestamp are checked too.
  const std::string empty =
      R"({"PublicKeyUrl":"","Signature":"","Salt":"","Timestamp":0,"Error":"","PlayerId":"","TeamPlayerId":"","GamePlayerId":""})";
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"", empty}}));
  // Starts without a value, so that a callback run with "" can be told from one that never ran.
  std::optional<std::string> login;
  SocialNetworkConnector_Split::LoginGameCenter([&](std::string s) { login = s; });
  EXPECT_EQ(login, "");
  EXPECT_FALSE(SocialNetworkConnector_Split::IsLoggin());

  Console::StartCapture();
  IosNativeBridge::ShareImageByIosNativeShare("p", "t", {});
  IosNativeBridge::SocialNetworkConnector_sharePictureToWechat("p", "l", true, 1);
  IosNativeBridge::SocialNetworkConnector_shareToWechat("t", "d", "l", false);
  IosNativeBridge::SocialNetworkConnector_ShareToTwitter("u", "d", {"a"});
  EXPECT_EQ(Lines(), (V{"IosNativeBridge Call ShareImageByIosNativeShare !", "IosNativeBridge Call SocialNetworkConnector_sharePictureToWechat !",
                        "IosNativeBridge Call SocialNetworkConnector_shareToWechat !", "IosNativeBridge Call SocialNetworkConnector_ShareToTwitter !"}));
}

}  // namespace
