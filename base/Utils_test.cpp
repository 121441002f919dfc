#include "base/Utils.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/Logger.h"
#include "base/StringBytes.h"
#include "base/TestTools.h"
#include "platform/android/JavaHost.h"
#include "platform/android/Utf16BE.h"
#include "platform/engine/Console.h"
#include "platform/engine/FileUtil.h"

using Platform::JavaHost;
using Platform::JavaValue;
using SorvaHot::Utils;

namespace {

using Seg = std::optional<std::vector<std::int32_t>>;

TEST(Utils, VersionSegments) {
  struct Case {
    const char* text;
    Seg want;
  } cases[] = {
      {"1.02.3", std::vector<std::int32_t>{1, 2, 3}},
      {"7", std::vector<std::int32_t>{7}},
      {" 1 .+2.-3", std::vector<std::int32_t>{1, 2, -3}},
      {"2147483647", std::vector<std::int32_t>{2147483647}},
      {"2147483648", std::nullopt},
      {"1..2", std::nullopt},
      {"1.2.", std::nullopt},
      {".1", std::nullopt},
      {"1.2.x", std::nullopt},
      {"1.2 3", std::nullopt},
      {"+-1", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utils::GetVersionSegments(c.text), c.want) << c.text;
    EXPECT_EQ(Utils::IsVersion(c.text), c.want.has_value()) << c.text;
  }
}

TEST(Utils, IsLargerOrEqualComparesSegmentsAMissingOneCountingAsZero) {
  struct Case {
    const char* a;
    const char* b;
    bool want;
  } cases[] = {
      {"1.10", "1.9", true},  {"1.2", "1.3", false},   {"2", "1.9.9", true},    {"1.2", "1.2", true},
      {"1.2", "1.2.1", false}, {"1.2.1", "1.2", true}, {"1.2", "1.2.0", true},  {"1.2.0", "1.2", true},
      {"1.2", "1.2.0.1", false}, {"1.2.-1", "1.2", false}, {"01.002", "1.2", true}, {"abc", "1.0", false},
      {"1.0", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Utils::IsLargerOrEqual(c.a, c.b), c.want) << c.a << " vs " << c.b;
}

TEST(Utils, ANonVersionIsLoggedAsAnExceptionWhenDebugIsOn) {
  Platform::Console::SetEcho(false);
  Platform::Console::StartCapture();
  SorvaHot::Logger::SetDebug(true);
  Platform::Console::StartCapture();
  EXPECT_FALSE(Utils::IsLargerOrEqual("1.x", "1"));
  auto lines = Platform::Console::Captured();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, Platform::LogLevel::Error);
  EXPECT_NE(lines[0].text.find("1.x"), std::string::npos);
}

TEST(Utils, FetchSwapAndCompare) {
  std::vector<std::any> args;
  args.emplace_back(std::string("a"));
  args.emplace_back(5);
  args.emplace_back();
  EXPECT_EQ(Utils::Fetch<std::string>(&args, 0), "a");
  EXPECT_EQ(Utils::Fetch<int>(&args, 1), 5);
  EXPECT_EQ(Utils::Fetch<int>(&args, 3, 9), 9);  // index == length
  EXPECT_EQ(Utils::Fetch<int>(nullptr, 0, 9), 9);
  EXPECT_EQ(Utils::Fetch<int>(&args, 2, 9), std::nullopt);  // an empty element
  std::string error;
  EXPECT_EQ(Utils::Fetch<int>(&args, 0, 9, &error), std::nullopt);
  EXPECT_FALSE(error.empty());

  int x = 1, y = 2;
  Utils::Swap(x, y);
  EXPECT_EQ(x * 10 + y, 21);
  std::vector<int> v = {1, 2, 3};
  Utils::Swap(v, 0, 2);
  Utils::Swap(v, 0, 7);
  EXPECT_EQ(v, (std::vector<int>{3, 2, 1}));

  const SorvaHot::Bytes a = {1, 2, 3}, b = {1, 2, 3}, c = {1, 2, 4}, d = {1, 2};
  EXPECT_TRUE(Utils::IsSame(a, b));
  EXPECT_FALSE(Utils::IsSame(a, c));
  EXPECT_FALSE(Utils::IsSame(a, d));
  EXPECT_TRUE(Utils::IsSame({}, {}));
  SorvaHot::StringBytes holder(a);
  EXPECT_EQ(holder.bytes, a);
}

TEST(Utils, SaveByteArray) {
  SorvaTest::TempDir dir;
  EXPECT_TRUE(Utils::SaveByteArray(static_cast<const SorvaHot::Bytes*>(nullptr), dir / "none"));
  EXPECT_FALSE(std::filesystem::exists(dir / "none"));
  SorvaTest::WriteFile(dir / "f", "a much longer old content");
  const SorvaHot::Bytes empty, data = {0, 'x', 0xFF};
  EXPECT_TRUE(Utils::SaveByteArray(&empty, dir / "f"));
  EXPECT_EQ(Platform::FileUtil::ReadAll(dir / "f"), "");
  EXPECT_TRUE(Utils::SaveByteArray(data, dir / "f"));
  EXPECT_EQ(Platform::FileUtil::ReadAll(dir / "f"), std::string("\0x\xFF", 3));
  std::string error;
  EXPECT_FALSE(Utils::SaveByteArray(data, dir / "no/such/folder", &error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST(Utils, ExecutionAndroidApiCallsOneStaticMethodAndReleasesTheClass) {
  JavaHost::Answer("com.quenlix.device.DeviceUtils", "GetDeviceID", std::string("dev-1"));
  auto id = Utils::ExecutionAndroidApi<std::string>("com.quenlix.device.DeviceUtils", "GetDeviceID");
  EXPECT_TRUE(id.ok);
  EXPECT_EQ(id.value, "dev-1");

  const std::string text = "Ab \xF0\x9F\x98\x80";
  auto copy = Utils::ExecutionAndroidApi("com.quenlix.platform.Utility", "setClipboardContent",
                                         {JavaValue(Platform::Utf16BE::Encode(text))});
  EXPECT_TRUE(copy.ok) << copy.error;

  JavaHost::Fail("com.quenlix.deviceBridge.NotificationBridge", "isNotificationOpen", "java.lang.RuntimeException: no");
  auto open = Utils::ExecutionAndroidApi<bool>("com.quenlix.deviceBridge.NotificationBridge", "isNotificationOpen");
  EXPECT_FALSE(open.ok);
  EXPECT_EQ(open.error, "java.lang.RuntimeException: no");

  JavaHost::SetAbsent("com.quenlix.TwitterBridge");
  auto tw = Utils::ExecutionAndroidApi("com.quenlix.TwitterBridge", "ShareToTwitter", {std::string("d"), std::string("u")});
  EXPECT_FALSE(tw.ok);
  EXPECT_EQ(tw.error, "java.lang.ClassNotFoundException: com.quenlix.TwitterBridge");

  EXPECT_EQ(JavaHost::LiveHandles(), 0);
  auto calls = JavaHost::Calls();
  ASSERT_EQ(calls.size(), 3u);  // the absent class was never called
  EXPECT_EQ(calls[0].method, "GetDeviceID");
  EXPECT_TRUE(calls[0].args.empty());
  EXPECT_EQ(calls[1].className, "com.quenlix.platform.Utility");
  EXPECT_EQ(calls[1].decoded, std::vector<std::string>{text});
  EXPECT_EQ(std::get<Platform::JavaBytes>(calls[1].args[0]),
            (Platform::JavaBytes{0x00, 0x41, 0x00, 0x62, 0x00, 0x20, 0xD8, 0x3D, 0xDE, 0x00}));
  EXPECT_EQ(calls[2].raised, "java.lang.RuntimeException: no");
}

}  // namespace

TEST(Utils, GetClassTypeFromDllLooksTheTypeUpInTheNamedModule) {
  auto loaded = Platform::HotRuntime::RegisterInProcess([](Platform::HotRegistrar& r) {
    r.SetModuleName("Game.Main");
    return r.Type("BaseDefine") && r.Type("Game.HybridHelper");
  });
  ASSERT_TRUE(loaded) << loaded.error;
  const Platform::HotType* t = Utils::GetClassTypeFromDll("Game.Main", "Game.HybridHelper");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->FullName(), "Game.HybridHelper");
  EXPECT_EQ(t->ModuleName(), "Game.Main");
  struct Case {
    const char* dll;
    const char* cls;
  } misses[] = {{"", "BaseDefine"}, {"Game.Other", "BaseDefine"}, {"Game.Main", ""}, {"Game.Main", "HybridHelper"}};
  for (auto& c : misses) EXPECT_FALSE(Utils::GetClassTypeFromDll(c.dll, c.cls)) << c.dll << " / " << c.cls;
}
