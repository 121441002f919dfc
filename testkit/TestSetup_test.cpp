// The test set-up as ctest sees it: every test carries its folder's label
// (stages pick folders by label), sanitizer builds hand their suppression
// files to every test, and the label check of the test script refuses a
// label that no test carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testkit/ShellCommand.h"

namespace Testkit {
namespace {

#if defined(__SANITIZE_THREAD__)
constexpr const char* kSuppressions = "TSAN_OPTIONS=string_append::suppressions=";
constexpr const char* kSuppressionFile = "cmake/tsan.supp";
#elif defined(__SANITIZE_ADDRESS__)
constexpr const char* kSuppressions = "LSAN_OPTIONS=string_append::suppressions=";
constexpr const char* kSuppressionFile = "cmake/lsan.supp";
#else
constexpr const char* kSuppressions = nullptr;
constexpr const char* kSuppressionFile = nullptr;
#endif

std::vector<std::string> Strings(const nlohmann::json& value) {
  std::vector<std::string> out;
  if (value.is_string()) out.push_back(value.get<std::string>());
  if (value.is_array())
    for (auto& v : value) out.push_back(v.get<std::string>());
  return out;
}

TEST(TestSetup, EveryTestCarriesItsFolderLabelAndTheSanitizerSuppressions) {
  int status = 0;
  const std::string text =
      Shell("'" SORVA_CTEST_COMMAND "' --test-dir '" SORVA_BUILD_DIR "' -N --show-only=json-v1", &status);
  ASSERT_EQ(status, 0) << text;
  const auto doc = nlohmann::json::parse(text);
  const std::filesystem::path build(SORVA_BUILD_DIR);
  size_t checked = 0;
  bool sawSelf = false;
  for (auto& test : doc.at("tests")) {
    const std::string name = test.at("name");
    if (name.ends_with("_NOT_BUILT")) continue;  // a binary not built in this tree
    const std::filesystem::path binary = test.at("command").at(0).get<std::string>();
    const std::string folder = binary.lexically_relative(build).begin()->string();
    std::vector<std::string> labels, env;
    for (auto& p : test.at("properties")) {
      if (p.at("name") == "LABELS") labels = Strings(p.at("value"));
      if (p.at("name") == "ENVIRONMENT_MODIFICATION") env = Strings(p.at("value"));
    }
    EXPECT_FALSE(labels.empty()) << name;
    if (labels.empty()) continue;
    EXPECT_EQ(labels.front(), folder) << name;
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "ENVIRONMENT"), 0) << name;
    if (kSuppressions) {
      const std::string want = std::string(kSuppressions) + SORVA_SOURCE_DIR "/" + kSuppressionFile;
      EXPECT_EQ(std::count(env.begin(), env.end(), want), 1) << name;
    }
    sawSelf = sawSelf || name == "TestSetup.EveryTestCarriesItsFolderLabelAndTheSanitizerSuppressions";
    ++checked;
  }
  EXPECT_TRUE(sawSelf);
  EXPECT_GT(checked, 1u);
  if (kSuppressionFile) {
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(SORVA_SOURCE_DIR) / kSuppressionFile));
  }
}

TEST(TestSetup, TheLabelCheckRefusesALabelNoTestCarries) {
  const std::string check = "'" SORVA_SOURCE_DIR "/scripts/check-labels.sh' '" SORVA_BUILD_DIR "' ";
  int status = -1;
  Shell(check + "testkit 2>&1", &status);
  EXPECT_EQ(status, 0);
  const std::string out = Shell(check + "testkit no-such-label 2>&1", &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("no-such-label"), std::string::npos) << out;
  // A label is a whole name, not a part of one.
  Shell(check + "test 2>&1", &status);
  EXPECT_NE(status, 0);
}

}  // namespace
}  // namespace Testkit
