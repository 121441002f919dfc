#include "platform/android/JavaBridge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/android/JavaHost.h"
#include "platform/android/Utf16BE.h"
#include "platform/engine/Application.h"
#include "platform/engine/FileUtil.h"
#include "testkit/TempFolder.h"

using namespace Platform;
using detail::CallKind;

namespace {

constexpr const char* kDevice = "com.quenlix.device.DeviceUtils";
constexpr const char* kUtility = "com.quenlix.platform.Utility";

TEST(JavaBridge, StaticCallsAreRecordedWithDecodedArgumentsAndHandlesReleased) {
  {
    AndroidJavaClass cls(kUtility);
    ASSERT_TRUE(cls.Valid()) << cls.Error();
    EXPECT_EQ(JavaHost::LiveHandles(), 1);
    // The bytes C3 AD are one character in UTF-8, so the title crosses as UTF-16BE and must come
    // back as the same text in the record. The null fills the second byte[] parameter, since null
    // fits a reference kind.
    auto r = cls.CallStatic("shareContent", {JavaValue(Utf16BE::Encode("T\xC3\xADtulo")), JavaNull{}});
    EXPECT_TRUE(r.ok) << r.error;
  }
  EXPECT_EQ(JavaHost::LiveHandles(), 0);
  auto calls = JavaHost::Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, CallKind::Static);
  EXPECT_EQ(calls[0].className, kUtility);
  EXPECT_EQ(calls[0].method, "shareContent");
  EXPECT_EQ(calls[0].decoded, (std::vector<std::string>{"T\xC3\xADtulo", "null"}));
  EXPECT_TRUE(calls[0].raised.empty());
}

TEST(JavaBridge, AnswersFailuresAndAbsenceAreOutcomes) {
  AndroidJavaClass cls(kDevice);
  EXPECT_EQ(cls.CallStatic<std::string>("GetCountry").value, "US");

  // A later answer replaces the earlier one for the same method, so the three answers to
  // GetDeviceID can follow one another without a reset.
  JavaHost::Answer(kDevice, "GetDeviceID", std::string("dev-42"));
  auto id = cls.CallStatic<std::string>("GetDeviceID");
  EXPECT_TRUE(id.ok);
  EXPECT_EQ(id.value, "dev-42");

  // A Java null is a successful call without a value, which callers must tell apart from a failed
  // call.
  JavaHost::Answer(kDevice, "GetDeviceID", JavaNull{});
  id = cls.CallStatic<std::string>("GetDeviceID");
  EXPECT_TRUE(id.ok);
  EXPECT_FALSE(id.value.has_value());

  // The answer is checked against the return type at the call, not when it is set: an int cannot
  // pass as a String.
  JavaHost::Answer(kDevice, "GetDeviceID", std::int32_t{3});
  id = cls.CallStatic<std::string>("GetDeviceID");
  EXPECT_FALSE(id.ok);
  EXPECT_NE(id.error.find("ClassCastException"), std::string::npos);

  JavaHost::Fail(kDevice, "GetCountry", "java.lang.SecurityException: denied");
  auto c = cls.CallStatic<std::string>("GetCountry");
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.error, "java.lang.SecurityException: denied");
  // The call that raised is still recorded, with its exception text.
  EXPECT_EQ(JavaHost::Calls().back().raised, "java.lang.SecurityException: denied");

  // Absence makes the new acquisition below fail, and a failed acquisition takes no handle.
  JavaHost::SetAbsent(kDevice);
  AndroidJavaClass gone(kDevice);
  EXPECT_FALSE(gone.Valid());
  EXPECT_EQ(gone.Error(), std::string("java.lang.ClassNotFoundException: ") + kDevice);
  EXPECT_FALSE(gone.CallStatic<std::string>("GetCountry").ok);
  EXPECT_EQ(JavaHost::LiveHandles(), 1);  // only `cls`

  AndroidJavaClass unknown("com.quenlix.Nothing");
  EXPECT_FALSE(unknown.Valid());
}

TEST(JavaBridge, MethodsAreFoundBySignatureLikeJni) {
  AndroidJavaClass cls(kUtility);
  // One row per argument list tried on setClipboardContent, whose single overload takes one
  // byte[]. The bytes 0, 0x41 are the letter A in UTF-16BE.
  struct Case {
    std::vector<JavaValue> args;
    bool ok;
  } cases[] = {
      {{JavaValue(JavaBytes{0, 0x41})}, true},
      {{JavaNull{}}, true},                       // null fits a byte[]
      {{JavaValue(std::string("A"))}, false},     // a String is not a byte[]
      {{}, false},
      {{JavaValue(JavaBytes{}), JavaValue(JavaBytes{})}, false},
  };
  for (auto& c : cases) {
    auto r = cls.CallStatic("setClipboardContent", c.args);
    EXPECT_EQ(r.ok, c.ok) << r.error;
    if (!c.ok) {
      EXPECT_NE(r.error.find("java.lang.NoSuchMethodError"), std::string::npos);
    }
  }
  // The return type takes part in the lookup. The method is declared void, so asking for a bool
  // fails, and the message spells the signature that was asked for: one byte[] gives [B and bool
  // gives Z.
  auto wrongReturn = cls.CallStatic<bool>("setClipboardContent", {JavaValue(JavaBytes{})});
  EXPECT_FALSE(wrongReturn.ok);
  EXPECT_EQ(wrongReturn.error,
            "java.lang.NoSuchMethodError: no static method \"Lcom/quenlix/platform/Utility;.setClipboardContent([B)Z\"");
}

TEST(JavaBridge, ObjectsAndTheActivity) {
  {
    AndroidJavaObject vib("com.quenlix.vibrate.VibratorTool");
    ASSERT_TRUE(vib.Valid()) << vib.Error();
    EXPECT_TRUE(vib.CallStatic("setVibrator", {std::int32_t{200}, std::int32_t{128}}).ok);
    AndroidJavaObject activity = AndroidJavaObject::CurrentActivity();
    ASSERT_TRUE(activity.Valid());
    AndroidJavaClass reader("com.quenlix.Reader");
    EXPECT_TRUE(reader.CallStatic("Open", {activity.Ref()}).ok);
    EXPECT_EQ(JavaHost::LiveHandles(), 3);
    // The temporary takes a handle of its own and gives it back, but it names the same activity
    // object, so the ids match.
    EXPECT_EQ(AndroidJavaObject::CurrentActivity().Ref().id, activity.Ref().id);
  }
  EXPECT_EQ(JavaHost::LiveHandles(), 0);
  auto calls = JavaHost::Calls();
  // The construction, setVibrator and Open are recorded; taking a class or the activity is not.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].kind, CallKind::Construct);
  EXPECT_EQ(calls[0].method, "<init>");
  EXPECT_EQ(calls[1].kind, CallKind::Static);
  EXPECT_EQ(calls[1].decoded, (std::vector<std::string>{"200", "128"}));
  ASSERT_EQ(calls[2].decoded.size(), 1u);
  // rfind from position 0 tests for a prefix. The id after the @ depends on how many ids were
  // given out before, so it is not compared.
  EXPECT_EQ(calls[2].decoded[0].rfind("android.app.Activity@", 0), 0u);

  // The class is present but defines no constructor, so this fails in the method lookup and not as
  // a missing class.
  AndroidJavaObject noCtor("com.quenlix.platform.Utility");
  EXPECT_FALSE(noCtor.Valid());
  EXPECT_NE(noCtor.Error().find("NoSuchMethodError: no constructor"), std::string::npos);
}

// As JNI looks methods up: an instance call finds no static method and a
// static call no instance method, through a class or through an object.
TEST(JavaBridge, StaticAndInstanceMethodsAreNotInterchangeable) {
  JavaHost::Define("com.quenlix.Both", "<init>", CallKind::Construct, {}, JavaKind::Void);
  // Without a handler the method answers the default of its return kind, the 0 expected below.
  JavaHost::Define("com.quenlix.Both", "count", CallKind::Instance, {}, JavaKind::Int);
  AndroidJavaObject vib("com.quenlix.vibrate.VibratorTool");
  ASSERT_TRUE(vib.Valid()) << vib.Error();
  const std::vector<JavaValue> args = {std::int32_t{200}, std::int32_t{128}};
  auto instance = vib.Call("setVibrator", args);
  EXPECT_FALSE(instance.ok);
  EXPECT_EQ(instance.error,
            "java.lang.NoSuchMethodError: no non-static method \"Lcom/quenlix/vibrate/VibratorTool;.setVibrator(II)V\"");
  EXPECT_TRUE(vib.CallStatic("setVibrator", args).ok);
  AndroidJavaClass tool("com.quenlix.vibrate.VibratorTool");
  EXPECT_TRUE(tool.CallStatic("setVibrator", args).ok);

  AndroidJavaObject both("com.quenlix.Both");
  ASSERT_TRUE(both.Valid()) << both.Error();
  EXPECT_EQ(both.Call<std::int32_t>("count").value, 0);
  auto asStatic = both.CallStatic<std::int32_t>("count");
  EXPECT_FALSE(asStatic.ok);
  EXPECT_EQ(asStatic.error, "java.lang.NoSuchMethodError: no static method \"Lcom/quenlix/Both;.count()I\"");
  EXPECT_FALSE(AndroidJavaClass("com.quenlix.Both").CallStatic<std::int32_t>("count").ok);
}

TEST(JavaBridge, ReaderCopiesAPackagedFile) {
  namespace fs = std::filesystem;
  const fs::path root = Testkit::MakeTempFolder("sorva-reader");
  fs::create_directories(root / "pkg");
  // The content is 9 bytes: two control bytes and seven letters. The stream is a temporary, so it
  // is closed and flushed before the file is read.
  std::ofstream(root / "pkg" / "blob.bin", std::ios::binary) << std::string("\x01\x02payload", 9);
  Application::SetStreamingAssetsPath((root / "pkg").string());
  AndroidJavaClass reader("com.quenlix.Reader");
  const std::string dest = (root / "out.bin").string();
  EXPECT_EQ(reader.CallStatic<bool>("ReadToFile", {std::string("blob.bin"), dest}).value, true);
  EXPECT_EQ(FileUtil::ReadAll(dest), std::string("\x01\x02payload", 9));
  EXPECT_EQ(reader.CallStatic<bool>("ReadToFile", {std::string("missing.bin"), dest}).value, false);
  // This path leads back to the existing blob.bin, so false shows that the name was refused and
  // not that the file was missing.
  EXPECT_EQ(reader.CallStatic<bool>("ReadToFile", {std::string("../pkg/blob.bin"), dest}).value, false);
  fs::remove_all(root);
}

TEST(JavaBridge, ThereIsNoBridgeOffAndroid) {
  Application::SetPlatform(RuntimePlatform::IPhonePlayer);
  AndroidJavaClass cls(kDevice);
  EXPECT_FALSE(cls.Valid());
  EXPECT_NE(cls.Error().find("no Java bridge"), std::string::npos);
  EXPECT_FALSE(AndroidJavaObject::CurrentActivity().Valid());
  EXPECT_EQ(JavaHost::LiveHandles(), 0);
  EXPECT_TRUE(JavaHost::Calls().empty());
}

TEST(JavaBridge, TestsCanDefineTheirOwnMethods) {
  JavaHost::Define("com.example.Echo", "twice", CallKind::Static, {{JavaKind::Long}}, JavaKind::Long,
                   [](const JavaCallRecord& call, std::string&) -> JavaValue {
                     // The lookup has already matched one long argument, so std::get finds the
                     // type it asks for.
                     return std::get<std::int64_t>(call.args[0]) * 2;
                   });
  AndroidJavaClass cls("com.example.Echo");
  // 2^40 does not fit in 32 bits, so 2^41 comes back only if the value stays 64 bits wide both
  // ways.
  EXPECT_EQ(cls.CallStatic<std::int64_t>("twice", {std::int64_t{1} << 40}).value, std::int64_t{1} << 41);
  JavaHost::Reset();
  AndroidJavaClass again("com.example.Echo");
  EXPECT_FALSE(again.Valid());
}

}  // namespace
