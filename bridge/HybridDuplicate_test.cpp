#include "bridge/HybridDuplicate.h"

#include <gtest/gtest.h>


#include "bridge/BaseDefine_Split.h"
#include "bridge/IdentityCipher.h"
#include "bridge/TestEnv_test.h"

using namespace SorvaHybrid;
using Platform::JavaHost;
using Platform::PlayerPrefs;
using bridgetest::Env;

namespace {

constexpr const char* kDevice = "com.quenlix.device.DeviceUtils";
// Groups of 8-4-4-4-12 symbols of `alphabet` joined by "-".
bool Grouped(const std::string& s, const std::string& alphabet) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? s[i] != '-' : alphabet.find(s[i]) == std::string::npos) return false;
  }
  return true;
}
bool IsGuid(const std::string& s) { return Grouped(s, "0123456789abcdef"); }
bool IsDecoy(const std::string& s) { return Grouped(s, "abcdefghijklmnopqrstuvwxyz0123456789"); }

// Decrypts "tunnel" with the openssl tool: Base64 off, IV split off.
std::string OpensslTunnel(const Env& env) {
  auto raw = SorvaHot::Base64Decode(env.Read("tunnel"));
  EXPECT_TRUE(raw && raw->size() > 16);
  if (!raw || raw->size() <= 16) return "";
  const SorvaHot::Bytes iv(raw->begin(), raw->begin() + 16);
  env.Write("ct.bin", std::string(raw->begin() + 16, raw->end()));
  int status = -1;
  auto plain = bridgetest::Run("openssl enc -aes-128-cbc -d -K " + bridgetest::Hex(std::string(bridgetest::kTestKey)) + " -iv " +
                                   bridgetest::Hex(iv) + " -in " + env.Path("ct.bin"),
                               &status);
  EXPECT_EQ(status, 0);
  return plain;
}

TEST(HybridDuplicate, FreshDeviceIdIsAGuidSavedToFileAndPreferenceThenCached) {
  Env env;
  auto id = HybridDuplicate::GetDeviceId();
  ASSERT_TRUE(id) << id.error;
  EXPECT_TRUE(IsGuid(id.value)) << id.value;
  EXPECT_EQ(env.Read("dvid.bin"), id.value);
  EXPECT_EQ(env.Mode("dvid.bin"), 0600);
  PlayerPrefs::Reload();
  EXPECT_EQ(PlayerPrefs::GetString("DeviceId"), id.value);
  // Cached: neither the disk nor the Java layer is asked again.
  std::filesystem::remove(env.Path("dvid.bin"));
  JavaHost::ClearCalls();
  EXPECT_EQ(HybridDuplicate::GetDeviceId().value, id.value);
  EXPECT_TRUE(JavaHost::Calls().empty());
  EXPECT_FALSE(env.Exists("dvid.bin"));
}

struct DeviceCase {
  const char* name;
  const char* file;       // "dvid.bin" content, nullptr: absent
  const char* pref;       // "DeviceId", nullptr: absent
  const char* java;       // answer, nullptr: the call fails
  const char* expect;     // nullptr: GetDeviceId fails
  const char* fileAfter;  // nullptr: absent afterwards
  bool javaCalled;
};

void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }
class DeviceIdOrder : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceIdOrder, FileThenPreferenceThenAndroidLayer) {
  const auto& c = GetParam();
  Env env;
  if (c.file) env.Write("dvid.bin", c.file);
  if (c.pref) PlayerPrefs::SetString("DeviceId", c.pref);
  if (c.java) JavaHost::Answer(kDevice, "GetDeviceID", std::string(c.java));
  else JavaHost::Fail(kDevice, "GetDeviceID", "java.lang.SecurityException: no phone state");
  auto id = HybridDuplicate::GetDeviceId();
  if (c.expect) {
    ASSERT_TRUE(id) << id.error;
    EXPECT_EQ(id.value, c.expect);
  } else {
    EXPECT_FALSE(id);
    EXPECT_EQ(id.error, "java.lang.SecurityException: no phone state");
  }
  if (c.fileAfter) {
    EXPECT_EQ(env.Read("dvid.bin"), c.fileAfter);
  }
  else EXPECT_FALSE(env.Exists("dvid.bin"));
  EXPECT_EQ(!JavaHost::Calls().empty(), c.javaCalled);
  EXPECT_EQ(JavaHost::LiveHandles(), 0);  // released on every path
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceIdOrder,
                         ::testing::Values(DeviceCase{"file", "dev-file", "dev-pref", "dev-java", "dev-file", "dev-file", false},
                                           DeviceCase{"bomfile", "\xEF\xBB\xBF" "dev-bom", nullptr, "x", "dev-bom", "\xEF\xBB\xBF" "dev-bom", false},
                                           DeviceCase{"emptyfile", "", "dev-pref", "x", "dev-pref", "", false},
                                           DeviceCase{"pref", nullptr, "dev-pref", "x", "dev-pref", nullptr, false},
                                           DeviceCase{"java", nullptr, nullptr, "android-77", "android-77", "android-77", true},
                                           DeviceCase{"javafails", nullptr, nullptr, nullptr, nullptr, nullptr, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HybridDuplicate, BothDeviceIdReadersShareTheFirstIdMade) {
  Env env;
  Platform::Console::StartCapture();
  SorvaHot::BaseDefine_Split::Init();
  auto first = SorvaHot::BaseDefine_Split::GetDeviceId();
  ASSERT_TRUE(first);
  EXPECT_TRUE(Platform::Console::Contains("Create DID " + first.value));
  EXPECT_EQ(HybridDuplicate::GetDeviceId().value, first.value);
  EXPECT_EQ(env.Mode("dvid.bin"), 0600);
}

// One process per case: the user id is cached for the process.
struct UidCase {
  const char* name;
  const char* uvid;  // nullptr: no file
  std::optional<std::string> expect;
};
void PrintTo(const UidCase& c, std::ostream* os) { *os << c.name; }
class ExtractUID : public ::testing::TestWithParam<UidCase> {};
TEST_P(ExtractUID, SecondNonEmptyFieldWithADigitElseMinusOne) {
  Env env;
  if (GetParam().uvid) env.Write("uvid.bin", GetParam().uvid);
  EXPECT_EQ(HybridDuplicate::GetUserId(), GetParam().expect);
}
INSTANTIATE_TEST_SUITE_P(Cases, ExtractUID,
                         ::testing::Values(UidCase{"nofile", nullptr, std::nullopt}, UidCase{"emptyfile", "", ""},
                                           UidCase{"nothingafter", "abcd;", ""}, UidCase{"letters", "abcd;user", "-1"},
                                           UidCase{"digits", "abcd;12345", "12345"}, UidCase{"mixed", "abcd;x9", "x9"},
                                           UidCase{"emptypieces", ";;abcd;;;77;", "77"}, UidCase{"third", "abcd;12;99", "12"},
                                           UidCase{"single", "12345", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

std::string Decoy(const Env& env) { return env.Read("uvid.bin").substr(0, env.Read("uvid.bin").find(';')); }

TEST(HybridDuplicate, SaveAuthKeySequenceKeepsOrRenewsTheDecoyAndOnlyTunnelHoldsTheKey) {
  Env env;
  Platform::Console::StartCapture();
  EXPECT_FALSE(HybridDuplicate::SaveAuthKey("", "100"));  // nothing happens
  EXPECT_FALSE(env.Exists("uvid.bin"));
  EXPECT_FALSE(env.Exists("tunnel"));

  ASSERT_TRUE(HybridDuplicate::SaveAuthKey("key-one-AAAA", "100"));
  const std::string d1 = Decoy(env);
  EXPECT_TRUE(IsDecoy(d1)) << d1;
  EXPECT_EQ(env.Read("uvid.bin"), d1 + ";100");
  EXPECT_EQ(env.Mode("uvid.bin"), 0600);
  EXPECT_EQ(env.Mode("tunnel"), 0600);
  EXPECT_EQ(env.Read("tunnel").find("key-one"), std::string::npos);
  if (bridgetest::HaveTool("openssl")) {
    EXPECT_EQ(OpensslTunnel(env), "key-one-AAAA");
  }
  PlayerPrefs::Reload();  // what a restart reads
  EXPECT_EQ(PlayerPrefs::GetString("UsingTunnel"), "1");
  EXPECT_FALSE(PlayerPrefs::HasKey("AuthKey"));
  EXPECT_EQ(HybridDuplicate::GetAuthKey().value, "key-one-AAAA");
  EXPECT_EQ(HybridDuplicate::GetUserId(), "100");

  ASSERT_TRUE(HybridDuplicate::SaveAuthKey("key-two-BBBB", "100"));
  EXPECT_EQ(Decoy(env), d1);  // same user: same decoy
  EXPECT_EQ(HybridDuplicate::GetAuthKey().value, "key-two-BBBB");

  ASSERT_TRUE(HybridDuplicate::SaveAuthKey("key-three-CC", "200"));
  const std::string d2 = Decoy(env);
  EXPECT_NE(d2, d1);  // another user: new decoy
  EXPECT_EQ(env.Read("uvid.bin"), d2 + ";200");

  ASSERT_TRUE(HybridDuplicate::SaveAuthKey(d2, "200"));
  EXPECT_NE(Decoy(env), d2);  // a decoy never equals the key
  EXPECT_EQ(HybridDuplicate::GetAuthKey().value, d2);

  for (auto& line : Platform::Console::Captured())
    for (const char* secret : {"key-one", "key-two", "key-three", bridgetest::kTestKey}) EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
}

struct AuthCase {
  const char* name;
  const char* legacyPref;  // "AuthKey"
  const char* usingTunnel;
  const char* uvid;
  const char* tunnelKey;  // stored through a save first, nullptr: no tunnel
  const char* expect;
};
void PrintTo(const AuthCase& c, std::ostream* os) { *os << c.name; }
class GetAuthKeyOrder : public ::testing::TestWithParam<AuthCase> {};
TEST_P(GetAuthKeyOrder, PreferenceThenTunnelThenFlagThenUserFile) {
  const auto& c = GetParam();
  Env env;
  if (c.tunnelKey) {
    ASSERT_TRUE(HybridDuplicate::SaveAuthKey(c.tunnelKey, "100"));
  }
  if (c.uvid) env.Write("uvid.bin", c.uvid);
  if (c.usingTunnel) PlayerPrefs::SetString("UsingTunnel", c.usingTunnel);
  else PlayerPrefs::DeleteKey("UsingTunnel");
  if (c.legacyPref) PlayerPrefs::SetString("AuthKey", c.legacyPref);
  auto key = HybridDuplicate::GetAuthKey();
  ASSERT_TRUE(key) << key.error;
  EXPECT_EQ(key.value, c.expect);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, GetAuthKeyOrder,
    ::testing::Values(AuthCase{"nothing", nullptr, nullptr, nullptr, nullptr, ""},
                      AuthCase{"legacyOverTunnel", "old-key;100", "1", nullptr, "tunnel-key", "old-key"},
                      AuthCase{"tunnel", nullptr, "1", "decoy;100", "tunnel-key", "tunnel-key"},
                      AuthCase{"flagWithoutTunnel", nullptr, "1", "decoy-first;5", nullptr, ""},
                      AuthCase{"flagNotExactlyOne", nullptr, "01", "user-file-key;5", nullptr, "user-file-key"},
                      AuthCase{"userFile", nullptr, nullptr, "user-file-key;5", nullptr, "user-file-key"},
                      AuthCase{"legacyWithoutUid", "only-key", nullptr, nullptr, nullptr, "only-key"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HybridDuplicate, ALegacyKeyIsMovedIntoTunnelWhenReadAndANewSaveWins) {
  Env env;
  ASSERT_TRUE(HybridDuplicate::SaveAuthKey("tunnel-key", "100"));
  PlayerPrefs::SetString("AuthKey", "old-key;100");
  EXPECT_EQ(HybridDuplicate::GetAuthKey().value, "old-key");
  PlayerPrefs::Reload();
  EXPECT_FALSE(PlayerPrefs::HasKey("AuthKey"));
  EXPECT_EQ(PlayerPrefs::GetString("UsingTunnel"), "1");
  if (bridgetest::HaveTool("openssl")) {
    EXPECT_EQ(OpensslTunnel(env), "old-key");
  }
  EXPECT_EQ(HybridDuplicate::GetAuthKey().value, "old-key");
  ASSERT_TRUE(HybridDuplicate::SaveAuthKey("new-key", "100"));
  EXPECT_EQ(HybridDuplicate::GetAuthKey().value, "new-key");
}

// The key cannot be stored: the previous login must stay readable and the
// flags untouched.
struct FailCase {
  const char* name;
  const char* identityKey;
  bool tunnelIsFolder;
};
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }
class SaveAuthKeyFailure : public ::testing::TestWithParam<FailCase> {};
TEST_P(SaveAuthKeyFailure, LeavesThePreviousStateReadable) {
  Env env(GetParam().identityKey);
  if (GetParam().tunnelIsFolder) {
    std::filesystem::create_directories(env.Path("tunnel/x"));
  }
  PlayerPrefs::SetString("AuthKey", "old-key;100");
  PlayerPrefs::Save();
  EXPECT_FALSE(HybridDuplicate::SaveAuthKey("new-key", "200"));
  PlayerPrefs::Reload();
  EXPECT_EQ(PlayerPrefs::GetString("AuthKey"), "old-key;100");
  EXPECT_FALSE(PlayerPrefs::HasKey("UsingTunnel"));
  EXPECT_FALSE(env.Exists("uvid.bin"));
  EXPECT_EQ(HybridDuplicate::GetAuthKey().value, "old-key");
  EXPECT_TRUE(PlayerPrefs::HasKey("AuthKey"));  // the failed move keeps it too
}
INSTANTIATE_TEST_SUITE_P(Cases, SaveAuthKeyFailure,
                         ::testing::Values(FailCase{"tunnelNotWritable", bridgetest::kTestKey, true}, FailCase{"noKeySetting", "", false},
                                           FailCase{"keySettingTooShort", "short1", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HybridDuplicate, BrokenTunnelFailsTowardsTheCaller) {
  for (const char* content : {"", "not base64 !!", "AAAA", "QUJDREVGR0hJSktMTU5PUFFSU1RVVldY"}) {
    SCOPED_TRACE(content);
    Env env;
    env.Write("tunnel", content);
    EXPECT_FALSE(HybridDuplicate::GetAuthKey());
  }
}

TEST(HybridDuplicate, CipherPutsAFreshIvInFrontAndMatchesOpenssl) {
  Env env;
  const std::string text = "same text";
  auto a = HybridDuplicate::Encrypt(SorvaHot::Bytes(text.begin(), text.end()));
  auto b = HybridDuplicate::Encrypt(SorvaHot::Bytes(text.begin(), text.end()));
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.value, b.value);
  EXPECT_EQ(a.value.size(), 32u);
  EXPECT_EQ(HybridDuplicate::DecryptString(a.value).value, text);
  EXPECT_EQ(HybridDuplicate::DecryptString(SorvaHot::Base64Encode(b.value)).value, text);
  EXPECT_EQ(HybridDuplicate::ShowKey(), SorvaHot::Bytes(bridgetest::kTestKey, bridgetest::kTestKey + 16));

  // Decrypt reads what openssl wrote, for the lengths around block edges.
  if (bridgetest::HaveTool("openssl")) {
    const std::string iv = "00112233445566778899aabbccddeeff";
    for (size_t n : {0, 1, 15, 16, 17, 32}) {
      const std::string plain(n, 'p');
      env.Write("plain.bin", plain);
      auto ct = bridgetest::Run("openssl enc -aes-128-cbc -K " + bridgetest::Hex(std::string(bridgetest::kTestKey)) + " -iv " + iv + " -in " + env.Path("plain.bin"));
      EXPECT_EQ(ct.size(), (n / 16 + 1) * 16);
      SorvaHot::Bytes buf = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
      buf.resize(16 + ct.size());
      std::copy(ct.begin(), ct.end(), buf.begin() + 16);
      auto back = HybridDuplicate::Decrypt(buf);
      ASSERT_TRUE(back) << back.error;
      EXPECT_EQ(std::string(back.value.begin(), back.value.end()), plain);
      auto direct = HybridDuplicate::EncryptStringToBytes_Aes(plain.empty() ? std::string("x") : plain,
                                                              SorvaHot::Bytes(bridgetest::kTestKey, bridgetest::kTestKey + 16),
                                                              SorvaHot::Bytes(buf.begin(), buf.begin() + 16));
      if (!plain.empty()) {
        EXPECT_EQ(std::string(direct.value.begin(), direct.value.end()), ct);
      }
    }
  }
  SorvaHot::Bytes shortBuf(15), oddLength(16 + 17), badPadding(32, 0);
  for (auto* buf : {&shortBuf, &oddLength, &badPadding}) EXPECT_FALSE(HybridDuplicate::Decrypt(*buf));
}

TEST(HybridDuplicate, EncryptStringToBytesNamesTheFirstMissingArgument) {
  Env env;
  const SorvaHot::Bytes key(16, 'k'), iv(16, 'i');
  struct Case {
    std::optional<std::string> text;
    std::optional<SorvaHot::Bytes> key, iv;
    const char* error;
  } cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, "ArgumentNullException: plainText"},
      {"", key, iv, "ArgumentNullException: plainText"},
      {"t", std::nullopt, std::nullopt, "ArgumentNullException: Key"},
      {"t", SorvaHot::Bytes{}, iv, "ArgumentNullException: Key"},
      {"t", key, std::nullopt, "ArgumentNullException: IV"},
      {"t", key, SorvaHot::Bytes{}, "ArgumentNullException: IV"},
  };
  for (auto& c : cases) EXPECT_EQ(HybridDuplicate::EncryptStringToBytes_Aes(c.text, c.key, c.iv).error, c.error);
  EXPECT_EQ(HybridDuplicate::EncryptStringToBytes_Aes("t", key, iv).value.size(), 16u);

  EXPECT_FALSE(HybridDuplicate::EncryptByUserPassword("t", "fifteen-chars!!"));
  for (const char* pw : {"sixteen-chars!!!", "twenty-four-characters!!", "thirty-two-characters-long-key!!"}) {
    auto r = HybridDuplicate::EncryptByUserPassword("hello", pw);
    ASSERT_TRUE(r) << pw;
    EXPECT_EQ(SorvaHot::Base64Decode(r.value)->size(), 16u);  // ciphertext only, no IV
  }
}

}  // namespace
