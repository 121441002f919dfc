// The svxpack executable as a build script runs it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "hotupdate/HotupdateTestSupport.h"

namespace {
using SorvaHotTest::RunTool;
using SorvaHotTest::TempDir;
namespace fs = std::filesystem;

const std::string kExe = SVXPACK_EXE;
constexpr const char* kEnv = "SVXPACK_DATA_KEY=bX1NxAhHrz3kx+v2hCG8j8sE6q89YjALheeXOaUs9N0= "
                             "SVXPACK_DATA_IV=zL3R55qkSzqtzVFN+nZKrg== ";

int RunSvxpack(const std::string& args, std::string* out, bool withKey = true) {
  return RunTool(std::string("env -u SVXPACK_DATA_KEY -u SVXPACK_DATA_IV ") + (withKey ? kEnv : "") + "'" + kExe +
                     "' " + args + " 2>&1",
                 out);
}

TEST(SvxpackCli, HelpExplainsEveryOptionAndWhereTheKeyComesFrom) {
  std::string out;
  ASSERT_EQ(RunSvxpack("--help", &out), 0);
  for (const char* word : {"--hybrid-id", "--data-version", "--input", "--meta", "--module", "--bundle", "--previous",
                           "--package-out", "--cdn-out", "--key-file", "SVXPACK_DATA_KEY", "SVXPACK_DATA_IV"})
    EXPECT_NE(out.find(word), std::string::npos) << word;
}

TEST(SvxpackCli, InputFolderMakesARelease) {
  TempDir tmp;
  fs::create_directories(tmp / "in/meta");
  fs::create_directories(tmp / "in/modules");
  SorvaHotTest::WriteFile(tmp / "in/meta/a.meta", {1, 2, 3});
  SorvaHotTest::WriteFile(tmp / "in/modules/b.so", {4, 5, 6, 7});
  std::string out;
  ASSERT_EQ(RunSvxpack("--hybrid-id hid --input '" + tmp / "in" + "' --cdn-out '" + tmp / "cdn" + "'", &out), 0) << out;
  EXPECT_NE(out.find("1 metadata image(s), 1 code module(s); blob 7 bytes, stored 16 bytes"), std::string::npos)
      << out;
  EXPECT_TRUE(fs::exists(tmp / "cdn/android/hid/m"));
  // The key never shows in what the tool prints.
  EXPECT_EQ(out.find("bX1NxAhH"), std::string::npos);
}

TEST(SvxpackCli, FailuresExitNonZeroWithAMessage) {
  TempDir tmp;
  SorvaHotTest::WriteFile(tmp / "m.so", {1});
  SorvaHotTest::WriteFile(tmp / "key.json", {'{', '}'});
  struct Case {
    std::string args;
    bool withKey;
    std::string expected;
  } cases[] = {
      {"--hybrid-id hid --module '" + tmp / "m.so" + "' --cdn-out '" + tmp / "c" + "'", false, "no build key"},
      {"--hybrid-id hid --module '" + tmp / "m.so" + "' --cdn-out '" + tmp / "c" + "' --key-file '" + tmp / "key.json" +
           "'",
       true, "is not a JSON object with the texts"},
      {"--hybrid-id hid --module '" + tmp / "gone.so" + "' --cdn-out '" + tmp / "c" + "'", true,
       "missing code module"},
      {"--hybrid-id hid --module '" + tmp / "m.so" + "' --cdn-out '" + tmp / "m.so/x" + "'", true,
       "cannot create output folder"},
      {"--module '" + tmp / "m.so" + "'", true, "--hybrid-id is required"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_NE(RunSvxpack(c.args, &out, c.withKey), 0) << c.args;
    EXPECT_NE(out.find(c.expected), std::string::npos) << c.args << "\n" << out;
  }
}

}  // namespace
