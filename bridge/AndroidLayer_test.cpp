#include "bridge/AndroidLayer.h"

#include <gtest/gtest.h>

#include <map>

#include "bridge/AndroidNativeBridge.h"
#include "bridge/BaseDefine_Split.h"
#include "bridge/HybridDuplicate.h"
#include "bridge/LuaHelper_Split.h"
#include "bridge/NotificationHelper.h"
#include "bridge/PlatformUtilies.h"
#include "bridge/TestEnv_test.h"
#include "platform/android/Utf16BE.h"

using namespace SorvaHot;
using Platform::JavaBytes;
using Platform::JavaHost;
using Platform::detail::CallKind;
using bridgetest::Env;

namespace {

struct Expected {
  CallKind kind;
  std::string className, method;
  std::vector<std::string> decoded;
};

struct CallCase {
  CallCase(const char* n, std::function<void()> r, std::vector<Expected> c, std::vector<std::string> l = {},
           std::map<size_t, std::string> t = {})
      : name(n), run(std::move(r)), calls(std::move(c)), lines(std::move(l)), text16(std::move(t)) {}
  const char* name;
  std::function<void()> run;
  std::vector<Expected> calls;
  std::vector<std::string> lines;  // console lines, in order
  // Byte-array arguments of the last call that carry texts: index -> text.
  std::map<size_t, std::string> text16;
};

// The UTF-16BE bytes iconv makes of a text (our own encoder when iconv is absent).
JavaBytes Iconv(const std::string& text, const Env& env) {
  if (!bridgetest::HaveTool("iconv")) return Platform::Utf16BE::Encode(text);
  env.Write("u8.txt", text);
  auto out = bridgetest::Run("iconv -f UTF-8 -t UTF-16BE " + env.Path("u8.txt"));
  return JavaBytes(out.begin(), out.end());
}

TEST(AndroidLayer, EveryPlatformCallReachesTheMakersClassWithItsArgumentsInOrder) {
  Env env;
  Platform::Application::SetStreamingAssetsPath(env.dir());
  env.Write("pic.png", std::string("\x89PNG-bytes", 10));
  const std::string pic = env.Path("pic.png");
  const std::string arabic = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7";  // Arabic letters
  const std::string emoji = "H\xC3\xA9llo \xF0\x9F\x98\x80";             // a supplementary character
  const std::vector<CallCase> cases = {
      {"deviceId", [] { SorvaHybrid::HybridDuplicate::GetDeviceId(); }, {{CallKind::Static, AndroidLayer::DEVICE_UTILS, "GetDeviceID", {}}}},
      {"country", [] { BaseDefine_Split::GetCountry(); }, {{CallKind::Static, AndroidLayer::DEVICE_UTILS, "GetCountry", {}}}},
      {"notifications", [] { NotificationHelper::IsNotificationOpen(); }, {{CallKind::Static, AndroidLayer::NOTIFICATION_BRIDGE, "isNotificationOpen", {}}}},
      {"vibrate",
       [] { LuaHelper_Split::SetVibrator(0.5f, 250, 128); },
       {{CallKind::Construct, AndroidLayer::VIBRATOR_TOOL, "<init>", {}}, {CallKind::Static, AndroidLayer::VIBRATOR_TOOL, "setVibrator", {"250", "128"}}}},
      {"clipboard", [] { PlatformUtilies::setClipboardContent("Ab"); }, {{CallKind::Static, AndroidLayer::UTILITY, "setClipboardContent", {"Ab"}}}, {}, {{0, "Ab"}}},
      {"clipboardRtl", [&] { PlatformUtilies::setClipboardContent(arabic); }, {{CallKind::Static, AndroidLayer::UTILITY, "setClipboardContent", {arabic}}}, {}, {{0, arabic}}},
      {"clipboardEmpty", [] { PlatformUtilies::setClipboardContent(""); }, {}},
      {"share", [&] { PlatformUtilies::shareContent("Title", emoji); }, {{CallKind::Static, AndroidLayer::UTILITY, "shareContent", {"Title", emoji}}}, {}, {{0, "Title"}, {1, emoji}}},
      {"shareNoTitle", [] { PlatformUtilies::shareContent("", "body"); }, {{CallKind::Static, AndroidLayer::UTILITY, "shareContent", {"null", "body"}}}, {}, {{1, "body"}}},
      {"imageChooser",
       [] { PlatformUtilies::LaunchImageChooser("Avatar", "OnPicked"); },
       {{CallKind::Static, AndroidLayer::IMAGE_BRIDGE, "getLocalImagePath", {"Avatar", "OnPicked", env.dir()}}}},
      {"twitter",
       [] { AndroidNativeBridge::SocialNetWorkConnector_ShareToTwitter("http://img/1.png", "my text"); },
       {{CallKind::Static, AndroidLayer::TWITTER_BRIDGE, "ShareToTwitter", {"my text", "http://img/1.png"}}},
       {"called SocialNetWorkConnector_ShareToTwitter!", "call to Java ShareToTwitter"}},
      {"wechatPicture",
       [&] { auto r = AndroidNativeBridge::PlatformUtilies_SharePictureToWechat(pic, "http://l/x", true, 80); EXPECT_TRUE(r) << r.error; },
       {{CallKind::Static, AndroidLayer::WX_BRIDGE, "WechatSharePicture", {"byte[10]", "http://l/x", "true", "80"}}},
       {"called PlatformUtilies_SharePictureToWechat!", pic + "  : http://l/x", "call to Java"},
       {{1, "http://l/x"}}},
      {"wechatPictureNoLink",
       [&] { AndroidNativeBridge::PlatformUtilies_SharePictureToWechat(pic, "", false, 0); },
       {{CallKind::Static, AndroidLayer::WX_BRIDGE, "WechatSharePicture", {"byte[10]", "null", "false", "0"}}},
       {"called PlatformUtilies_SharePictureToWechat!", pic + "  : ", "call to Java"}},
      {"wechatLink",
       [&] { AndroidNativeBridge::PlatformUtilies_ShareToWechat("T", arabic, "", false); },
       {{CallKind::Static, AndroidLayer::WX_BRIDGE, "WechatShareLink", {"T", arabic, "null", "false"}}},
       {"called PlatformUtilies_ShareToWechat!", "T  : " + arabic, "call to Java"},
       {{0, "T"}, {1, arabic}}},
      {"readerOpen", [] { AndroidLayer::ReaderOpen(); }, {{CallKind::Static, AndroidLayer::READER, "Open", {}}}},
      {"readerRead",
       [&] { EXPECT_TRUE(AndroidLayer::ReaderReadToFile("pic.png", env.Path("copy.png")).value); },
       {{CallKind::Static, AndroidLayer::READER, "ReadToFile", {"pic.png", env.Path("copy.png")}}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    JavaHost::ClearCalls();
    Platform::Console::StartCapture();
    c.run();
    auto calls = JavaHost::Calls();
    ASSERT_EQ(calls.size(), c.calls.size());
    for (size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].kind, c.calls[i].kind);
      EXPECT_EQ(calls[i].className, c.calls[i].className);
      EXPECT_EQ(calls[i].method, c.calls[i].method);
      if (c.calls[i].method != "Open") {
        EXPECT_EQ(calls[i].decoded, c.calls[i].decoded);
      }
      EXPECT_TRUE(calls[i].raised.empty()) << calls[i].raised;
    }
    for (auto& [index, text] : c.text16) {
      auto* bytes = std::get_if<JavaBytes>(&calls.back().args.at(index));
      ASSERT_TRUE(bytes);
      EXPECT_EQ(*bytes, Iconv(text, env)) << text;
    }
    EXPECT_EQ(bridgetest::Lines(), c.lines);
    EXPECT_EQ(JavaHost::LiveHandles(), 0);
  }
  EXPECT_EQ(env.Read("copy.png"), env.Read("pic.png"));
  // The clipboard's bytes, spelled out.
  PlatformUtilies::setClipboardContent("Ab");
  EXPECT_EQ(std::get<JavaBytes>(JavaHost::Calls().back().args[0]), (JavaBytes{0x00, 0x41, 0x00, 0x62}));
}

TEST(AndroidLayer, FailuresReachTheCallerExceptForClipboardAndShare) {
  Env env;
  struct Case {
    const char* className;
    const char* method;
    std::function<Outcome<void>()> run;  // empty result: the call swallows
  } cases[] = {
      {AndroidLayer::DEVICE_UTILS, "GetDeviceID", [] { auto r = SorvaHybrid::HybridDuplicate::GetDeviceId(); return r ? Outcome<void>::Success() : Outcome<void>::Failure(r.error); }},
      {AndroidLayer::NOTIFICATION_BRIDGE, "isNotificationOpen", [] { auto r = NotificationHelper::IsNotificationOpen(); return r ? Outcome<void>::Success() : Outcome<void>::Failure(r.error); }},
      {AndroidLayer::VIBRATOR_TOOL, "setVibrator", [] { return LuaHelper_Split::SetVibrator(1, 10, 20); }},
      {AndroidLayer::IMAGE_BRIDGE, "getLocalImagePath", [] { return PlatformUtilies::LaunchImageChooser("a", "b"); }},
      {AndroidLayer::TWITTER_BRIDGE, "ShareToTwitter", [] { return AndroidNativeBridge::SocialNetWorkConnector_ShareToTwitter("u", "d"); }},
      {AndroidLayer::WX_BRIDGE, "WechatShareLink", [] { return AndroidNativeBridge::PlatformUtilies_ShareToWechat("t", "d", "l", true); }},
      {AndroidLayer::UTILITY, "setClipboardContent", [] { PlatformUtilies::setClipboardContent("x"); return Outcome<void>::Success(); }},
      {AndroidLayer::UTILITY, "shareContent", [] { PlatformUtilies::shareContent("x", "y"); return Outcome<void>::Success(); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.method);
    JavaHost::Reset();
    JavaHost::Fail(c.className, c.method, "java.lang.IllegalStateException: broken");
    auto r = c.run();
    const bool swallows = std::string(c.className) == AndroidLayer::UTILITY;
    EXPECT_EQ(r.ok, swallows);
    if (!swallows) {
      EXPECT_EQ(r.error, "java.lang.IllegalStateException: broken");
    }
    EXPECT_EQ(JavaHost::LiveHandles(), 0);
  }
  auto missing = AndroidNativeBridge::PlatformUtilies_SharePictureToWechat(env.Path("none.png"), "", false, 1);
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.error.find("none.png"), std::string::npos);
  // Without the Java layer every call takes its failure path.
  Platform::Application::SetPlatform(Platform::RuntimePlatform::LinuxPlayer);
  EXPECT_FALSE(AndroidLayer::GetDeviceID());
  EXPECT_FALSE(LuaHelper_Split::SetVibrator(1, 1, 1));
}

}  // namespace
