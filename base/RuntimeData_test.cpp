/*
 * Tests how RuntimeData reads its JSON record, what it answers and logs when the record is faulty
 * or absent, and how it turns the engine version into a folder code. The fixture captures the
 * console, so tests can count warnings and errors as well as compare values. Expected codes are
 * computed with the external tools bc and python3, independently of the code under test, and those
 * tests are skipped where a tool they need is not installed. The version code is cached per
 * process, so the tests that set an engine version need a process in which it has not been
 * computed yet.
 */
#include "base/RuntimeData.h"

#include <gtest/gtest.h>

#include "base/CustomExpression.h"
#include "base/TestTools.h"
#include <sstream>
#include "platform/engine/Application.h"
#include "platform/engine/Console.h"
#include "platform/engine/FileUtil.h"
#include "platform/engine/Resources.h"

using Platform::Console;
using SorvaBuild::CustomExpression;
using SorvaBuild::RuntimeData;

namespace {

class RuntimeDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Console::SetEcho(false);
    Console::StartCapture();
  }
  // Unload has to follow the new resource: Instance keeps answering from a loaded record and would
  // not look at the resource again.
  static void Install(const std::string& json) {
    Platform::Resources::Install("RuntimeData", json);
    RuntimeData::Unload();
  }
};

TEST_F(RuntimeDataTest, EveryFieldReadsUnderItsStoredName) {
  Install(R"({
    "_version": "1.2.3", "_releaseBranch": true, "_wiFiDownloadLimit": 1, "_cellDownloadLimit": -2,
    "_channel": "sorva_google", "_serverSSOUrls": ["http://127.0.0.1:1/", "http://127.0.0.1:2/"],
    "_customResSubFolder": "res", "_supportArab": true, "_fbAppID": "fb", "_appleID": "apple", "_afDevKey": "af",
    "_trackingIOAppKey": "tk", "_trackingIOChannelID": "tc", "_teaagentID": "ti", "_teaagentChannel": "tch",
    "_aiHelperAppKey": "ak", "_aiHelperDomain": "ad", "_aiHelperAppID": "aid", "_googleApplicationID": "ga",
    "_googleWebclientID": "gw", "_oneStoreKey": "os", "_vkAppId": "vk", "_turboAppId": "tu", "_turboAppName": "tn",
    "_baiduActionAppId": "bi", "_baiduActionAppKey": "bk", "_tencentGDTAppId": "gi", "_tencentGDTAppKey": "gk",
    "_vnIdCardUploadAppId": "vi", "_vnIdCardUploadAppName": "vn", "_platformID": "pi", "_channelID": "ci",
    "_buildUsageID": "bu", "_shareSDKAppId": "si", "_shareSDKAppSecret": "ss", "_deeplinkUrlScheme": "dl",
    "_appleUrlSigninClientId": "as", "_pcTrackerUrl": "pc", "_hybridID": "h1", "_msaPem": "-----BEGIN-----",
    "_somethingNew": 5 })");
  // The sample values all differ from one another, so a getter wired to another field's key shows
  // up as a mismatch. That matters for pairs whose names differ, such as TrackingIOChannleID and
  // _trackingIOChannelID.
  const std::pair<std::string, std::string> texts[] = {
      {RuntimeData::Version(), "1.2.3"}, {RuntimeData::Channel(), "sorva_google"},
      {RuntimeData::CustomResSubFolder(), "res"}, {RuntimeData::FBAppID(), "fb"}, {RuntimeData::AppleID(), "apple"},
      {RuntimeData::AfDevKey(), "af"}, {RuntimeData::TrackingIOAppKey(), "tk"}, {RuntimeData::TrackingIOChannleID(), "tc"},
      {RuntimeData::TeaagentID(), "ti"}, {RuntimeData::TeaagentChannel(), "tch"}, {RuntimeData::AIHelperAppKey(), "ak"},
      {RuntimeData::AIHelperDomain(), "ad"}, {RuntimeData::AIHelperAppID(), "aid"},
      {RuntimeData::GoogleApplicationID(), "ga"}, {RuntimeData::GoogleWebclientID(), "gw"},
      {RuntimeData::OneStoreKey(), "os"}, {RuntimeData::VKAppId(), "vk"}, {RuntimeData::TurboAppId(), "tu"},
      {RuntimeData::TurboAppName(), "tn"}, {RuntimeData::BaiduActionAppId(), "bi"},
      {RuntimeData::BaiduActionAppKey(), "bk"}, {RuntimeData::TencentGDTAppId(), "gi"},
      {RuntimeData::TencentGDTAppKey(), "gk"}, {RuntimeData::VNIdCardUploadAppId(), "vi"},
      {RuntimeData::VNIdCardUploadAppName(), "vn"}, {RuntimeData::PlatformID(), "pi"}, {RuntimeData::ChannelID(), "ci"},
      {RuntimeData::BuildUsageID(), "bu"}, {RuntimeData::ShareSDKAppId(), "si"},
      {RuntimeData::ShareSDKAppSecret(), "ss"}, {RuntimeData::DeeplinkUrlScheme(), "dl"},
      {RuntimeData::AppleUrlSigninClientId(), "as"}, {RuntimeData::PCTrackerUrl(), "pc"},
      {RuntimeData::HybridID(), "h1"}, {RuntimeData::MSAPem(), "-----BEGIN-----"},
  };
  for (const auto& [got, want] : texts) EXPECT_EQ(got, want);
  EXPECT_TRUE(RuntimeData::ReleaseBranch());
  EXPECT_EQ(RuntimeData::WiFiDownloadLimit(), 1);
  EXPECT_EQ(RuntimeData::CellDownloadLimit(), -2);
  EXPECT_EQ(RuntimeData::ServerSSOUrls(), (std::vector<std::string>{"http://127.0.0.1:1/", "http://127.0.0.1:2/"}));
  EXPECT_TRUE(RuntimeData::SupportArab());
  EXPECT_TRUE(Console::Captured().empty());  // the unknown key is ignored quietly
}

TEST_F(RuntimeDataTest, MissingKeysTakeDefaultsAndWrongTypesWarnOnce) {
  // Each value fails in its own way: 4294967296 is 2 to the 32nd and would become 0 if cut to 32
  // bits, 1.5 is not an integer, and one number among the URLs spoils the whole list. _hybridID is
  // good and must survive its faulty neighbours.
  Install(R"({"_channel": 7, "_wiFiDownloadLimit": 4294967296, "_cellDownloadLimit": 1.5,
              "_serverSSOUrls": ["a", 2], "_supportArab": "yes", "_hybridID": "h"})");
  EXPECT_EQ(RuntimeData::Channel(), "");
  EXPECT_EQ(RuntimeData::WiFiDownloadLimit(), 20480);
  EXPECT_EQ(RuntimeData::CellDownloadLimit(), 15360);
  EXPECT_TRUE(RuntimeData::ServerSSOUrls().empty());
  EXPECT_FALSE(RuntimeData::SupportArab());
  EXPECT_FALSE(RuntimeData::ReleaseBranch());
  EXPECT_EQ(RuntimeData::HybridID(), "h");
  auto lines = Console::Captured();
  // Five faulty fields give five lines. The warnings are written while the record is parsed on the
  // first read, so the later getters add none, and missing keys such as _releaseBranch stay
  // silent.
  ASSERT_EQ(lines.size(), 5u);
  for (const char* field : {"_channel", "_wiFiDownloadLimit", "_cellDownloadLimit", "_serverSSOUrls", "_supportArab"})
    EXPECT_TRUE(Console::Contains(std::string("\"") + field + "\" has the wrong type")) << field;
  for (const auto& l : lines) EXPECT_EQ(l.level, Platform::LogLevel::Warning);

  // An empty object is still a record, unlike the broken texts in the next test; the values come
  // from the member initialisers.
  Install("{}");
  EXPECT_EQ(RuntimeData::WiFiDownloadLimit(), 20480);
  EXPECT_EQ(RuntimeData::CellDownloadLimit(), 15360);
  EXPECT_TRUE(RuntimeData::ServerSSOUrls().empty());
}

TEST_F(RuntimeDataTest, NoRecordIsADefinedLoggedFailureAndIsRetried) {
  // Empty text, a cut-off object, an array and a bare string: the first two do not parse, the
  // others parse but are not objects. Instance is called directly, which returns null without
  // writing the error that getters write.
  for (const char* broken : {"", "{\"_version\": ", "[1,2]", "\"text\""}) {
    Install(broken);
    EXPECT_EQ(RuntimeData::Instance(), nullptr) << broken;
  }
  Platform::Resources::Remove("RuntimeData");
  RuntimeData::Unload();
  EXPECT_EQ(RuntimeData::Instance(), nullptr);
  EXPECT_EQ(RuntimeData::HybridID(), "");
  EXPECT_EQ(RuntimeData::WiFiDownloadLimit(), 20480);
  EXPECT_TRUE(RuntimeData::ServerSSOUrls().empty());
  auto errors = Console::Captured();
  // The three getter calls above share this one error.
  ASSERT_EQ(errors.size(), 1u);  // reported once, not once per read
  EXPECT_EQ(errors[0].level, Platform::LogLevel::Error);
  EXPECT_TRUE(Console::Contains("no build configuration record"));

  // No Unload is needed here, because a failed load leaves nothing cached.
  Platform::Resources::Install("RuntimeData", R"({"_hybridID": "late"})");
  EXPECT_EQ(RuntimeData::HybridID(), "late");  // the next read loads it
}

// The folder code of a decimal number as bc writes it in base 57.
std::string BcCode(const std::string& decimal) {
  // In a base above 16, bc prints each digit as a decimal number set apart by spaces, which the
  // stream below splits. A line length of 0 keeps GNU bc from wrapping long results.
  std::istringstream in(SorvaTest::RunTool("BC_LINE_LENGTH=0 bc", "obase=57\n" + decimal + "\n"));
  std::string out;
  // The code map is read from its end: digit 0 takes index 56 and digit 56 takes index 0. For
  // 2021316 the base 57 digits are 10, 52, 7 and 39, so the code is made of the entries at 46, 4,
  // 49 and 17.
  int d;
  while (in >> d) out += CustomExpression::_CODEMAP[static_cast<size_t>(56 - d)];
  return out;
}

struct EngineCase {
  const char* engine;
  const char* digits;
};
class EngineVersionCode : public ::testing::TestWithParam<EngineCase> {};

// Each case is its own process: the code is cached once computed.
TEST_P(EngineVersionCode, FirstThreeNumbersWithoutDots) {
  if (!SorvaTest::HaveTool("bc") || !SorvaTest::HaveTool("python3")) GTEST_SKIP() << "bc or python3 is not installed";
  // Python's re as a second reading of the version pattern.
  const std::string fromRegex = SorvaTest::Trim(SorvaTest::RunTool(
      "python3 -c \"import re,sys; m=re.search(r'([0-9]+\\.[0-9]+\\.[0-9]+)', sys.stdin.read()); "
      "print(m.group(1).replace('.', '') if m else '')\"",
      GetParam().engine));
  // Checks the table against Python first, so a wrong expected value stops the test here and is
  // not blamed on RuntimeData.
  ASSERT_EQ(fromRegex, GetParam().digits);
  Platform::Application::SetEngineVersion(GetParam().engine);
  EXPECT_EQ(RuntimeData::RuntimeEngineVersion(), BcCode(GetParam().digits));
}
// The texts probe where a match starts and ends: "1.2x3.4.5" has to drop its broken first run,
// "1.2.3.4.5" has to stop after three numbers, and "..12.3.04." has to keep the leading zero,
// giving 12304. Names are built from the index because test names cannot contain dots.
INSTANTIATE_TEST_SUITE_P(Versions, EngineVersionCode,
                         ::testing::Values(EngineCase{"2021.3.16f1", "2021316"}, EngineCase{"2022.3.4", "202234"},
                                           EngineCase{"2021.3.16.1", "2021316"}, EngineCase{"v6000.0.23f1x", "6000023"},
                                           EngineCase{"1.2x3.4.5", "345"}, EngineCase{"..12.3.04.", "12304"},
                                           EngineCase{"1.2.3.4.5", "123"}, EngineCase{"beta 10.20.30b", "102030"}),
                         [](const auto& info) { return std::string("Case") + std::to_string(info.index); });

TEST_F(RuntimeDataTest, EngineVersionFailuresAreRetriedAndSuccessIsCached) {
  if (!SorvaTest::HaveTool("bc")) GTEST_SKIP() << "bc is not installed";
  Platform::Application::SetEngineVersion("2021.3");
  EXPECT_FALSE(RuntimeData::RuntimeEngineVersion());
  // This text does have three numbers, so the pattern matches and it is the conversion to a code
  // that refuses. The failure must not be cached, or the valid version set next would never be
  // seen.
  Platform::Application::SetEngineVersion("99999999999999999.9.9");
  EXPECT_FALSE(RuntimeData::RuntimeEngineVersion());  // does not fit 64 bits
  Platform::Application::SetEngineVersion("2021.3.16f1");
  EXPECT_EQ(RuntimeData::RuntimeEngineVersion(), BcCode("2021316"));
  Platform::Application::SetEngineVersion("2022.3.4");
  EXPECT_EQ(RuntimeData::RuntimeEngineVersion(), BcCode("2021316"));  // cached for the process

  Install(R"({"_customResSubFolder": "res"})");
  EXPECT_EQ(RuntimeData::LocalCustomResSubFolder(), "res_" + BcCode("2021316"));
  // The folder part follows the newly installed record while the version part stays cached. An
  // empty folder name still leaves the underscore in front.
  Install("{}");
  EXPECT_EQ(RuntimeData::LocalCustomResSubFolder(), "_" + BcCode("2021316"));
}

TEST_F(RuntimeDataTest, TheSampleSettingsFileIsAWholeRecord) {
  auto text = Platform::FileUtil::ReadAll("config/RuntimeData.json");  // tests run from the source root
  ASSERT_TRUE(text);
  // Parsed directly first, so that a warning about a wrongly typed field is caught before the text
  // is installed for the getters.
  auto record = RuntimeData::Parse(*text);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(Console::Captured().empty());
  Install(*text);
  EXPECT_FALSE(RuntimeData::HybridID().empty());
  // Without this check an empty list would let the loop below pass with nothing examined.
  ASSERT_FALSE(RuntimeData::ServerSSOUrls().empty());
  // rfind with position 0 matches at the start of the text and nowhere else, so this is a prefix
  // test: the sample may name loopback servers only.
  for (const auto& url : RuntimeData::ServerSSOUrls()) EXPECT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
}

}  // namespace
