#include "startup/Multilanguage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/engine/Application.h"
#include "platform/engine/Console.h"
#include "platform/engine/Resources.h"
#include "testkit/TempFolder.h"

using Platform::Application;
using Platform::Resources;
using SorvaHybrid::Multilanguage;

namespace {
// The sample build's built-in resources; tests run from the source root.
constexpr const char* kResources = "config/resources";
const char* const kKeys[] = {"yes", "no", "TryAgain", "ContactOfficial", "ClientError", "connect_not_reachable",
                             "connect_fail", "server_closed", "leave_game", "ask_leave_game"};
}  // namespace

TEST(Multilanguage, ResourceNameBySystemLanguage) {
  const std::pair<const char*, const char*> cases[] = {
      {"Arabic", "string_ar"},        {"Chinese", "string_zh_CN"},      {"ChineseSimplified", "string_zh_CN"},
      {"ChineseTraditional", "string_tw"}, {"Dutch", "string_nl"},      {"French", "string_fr"},
      {"German", "string_de"},        {"Indonesian", "string_id"},      {"Italian", "string_it"},
      {"Japanese", "string_jp"},      {"Korean", "string_kr"},          {"Portuguese", "string_pt"},
      {"Russian", "string_ru"},       {"Spanish", "string_es"},         {"Thai", "string_th"},
      {"Vietnamese", "string_vi"},    {"English", "string_en"},         {"Greek", "string_en"},
      {"Hebrew", "string_en"},        {"Romanian", "string_en"},        {"Turkish", "string_en"},
      {"Unknown", "string_en"},       {"", "string_en"},
  };
  for (const auto& [language, name] : cases) {
    Application::SetSystemLanguage(language);
    EXPECT_EQ(Multilanguage::ResName(), name) << language;
  }
}

// Each built-in language carries every start-up key. One process per
// language, since the table loads once per process.
class BuiltInTexts : public ::testing::TestWithParam<const char*> {};

TEST_P(BuiltInTexts, EveryStartupKeyHasAText) {
  Resources::SetFolder(kResources);
  Application::SetSystemLanguage(GetParam());
  ASSERT_NE(Multilanguage::Dict(), nullptr) << "Text/" << Multilanguage::ResName();
  for (const char* key : kKeys) {
    const std::string text = Multilanguage::GetString(key);
    EXPECT_FALSE(text.empty()) << key;
    EXPECT_EQ(text.find("missing multi-language text"), std::string::npos) << key;
  }
  EXPECT_EQ(Multilanguage::Dict()->size(), std::size(kKeys));
}
INSTANTIATE_TEST_SUITE_P(Languages, BuiltInTexts,
                         ::testing::Values("English", "Arabic", "ChineseSimplified", "ChineseTraditional", "Dutch",
                                           "French", "German", "Indonesian", "Italian", "Japanese", "Korean",
                                           "Portuguese", "Russian", "Spanish", "Thai", "Vietnamese"));

TEST(Multilanguage, EnglishTextsAndTheMissingKeyText) {
  Resources::SetFolder(kResources);
  EXPECT_EQ(Multilanguage::GetString("yes"), "Yes");
  EXPECT_EQ(Multilanguage::GetString("zzz"), "missing multi-language text 'zzz'");
  // Loaded once: a later language change does not reload.
  Application::SetSystemLanguage("French");
  EXPECT_EQ(Multilanguage::GetString("yes"), "Yes");
}

TEST(Multilanguage, LanguageWithoutResourceStaysAbsentAndRetries) {
  // A folder of built-in resources without the Thai texts.
  const std::string folder = Testkit::MakeTempFolder("sorva-texts");
  struct Remove {
    std::string dir;
    ~Remove() { std::filesystem::remove_all(dir); }
  } remove{folder};
  Resources::SetFolder(folder);
  Application::SetSystemLanguage("Thai");
  EXPECT_EQ(Multilanguage::Dict(), nullptr);
  EXPECT_EQ(Multilanguage::GetString("yes"), "missing multi-language text 'yes'");
  Resources::Install("Text/string_th", R"([["yes","ใช่"]])");
  EXPECT_EQ(Multilanguage::GetString("yes"), "ใช่");
}

TEST(Multilanguage, TableShapes) {
  struct Case {
    const char* text;
    bool loads;
    const char* key;
    const char* expected;
  } cases[] = {
      {R"([["k","1"],["k","2"]])", true, "k", "2"},
      {R"([["k","v","ignored"]])", true, "k", "v"},
      {R"(not json)", true, "k", "missing multi-language text 'k'"},
      {R"([["k",1]])", true, "k", "missing multi-language text 'k'"},
      {R"([["k","v"],["lonely"]])", false, "k", "missing multi-language text 'k'"},
  };
  // Every case needs a fresh table: run each in a child process.
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          Resources::Clear();
          Resources::Install("Text/string_en", c.text);
          Platform::Console::StartCapture();
          Platform::Console::SetEcho(false);
          const bool loaded = Multilanguage::Dict() != nullptr;
          const bool ok = loaded == c.loads && Multilanguage::GetString(c.key) == c.expected &&
                          Platform::Console::Contains("Multilanguage: cannot load Text/string_en") == !c.loads;
          std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << c.text;
  }
}
