// The svxpack executable as a build script runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "hotupdate/HotupdateTestSupport.h"
#include "platform/hotruntime/HotRuntime.h"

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

// A metadata image and a code module the player can load.
const std::string kImage = Platform::HotRuntime::MakeMetadataImage("mscorlib", "payload");
const std::string kModule = SORVA_TESTMODULE_ALPHA;

void WriteText(const std::string& path, const std::string& text) {
  SorvaHotTest::WriteFile(path, SorvaHotTest::Bytes(text.begin(), text.end()));
}

TEST(SvxpackCli, InputFolderMakesARelease) {
  TempDir tmp;
  fs::create_directories(tmp / "in/meta");
  fs::create_directories(tmp / "in/modules");
  WriteText(tmp / "in/meta/a.meta", kImage);
  fs::copy_file(kModule, tmp / "in/modules/b.so");
  std::string out;
  ASSERT_EQ(RunSvxpack("--hybrid-id hid --data-version 1 --input '" + tmp / "in" + "' --cdn-out '" + tmp / "cdn" + "'",
                       &out),
            0)
      << out;
  const size_t blob = kImage.size() + fs::file_size(kModule);
  EXPECT_NE(out.find("1 metadata image(s), 1 code module(s); blob " + std::to_string(blob) + " bytes, stored " +
                     std::to_string(blob / 16 * 16 + 16) + " bytes"),
            std::string::npos)
      << out;
  EXPECT_TRUE(fs::exists(tmp / "cdn/android/hid/m"));
  // The key never shows in what the tool prints.
  EXPECT_EQ(out.find("bX1NxAhH"), std::string::npos);
}

TEST(SvxpackCli, FailuresExitNonZeroWithAMessageAndWriteNothing) {
  TempDir tmp;
  const std::string good = "--hybrid-id hid --data-version 2 --module '" + kModule + "' ";
  SorvaHotTest::WriteFile(tmp / "m.so", {1});
  WriteText(tmp / "a.meta", kImage);
  SorvaHotTest::WriteFile(tmp / "key.json", {'{', '}'});
  // A module without the registration function: a real shared object all the same.
  SorvaHotTest::Bytes module = SorvaHotTest::ReadFile(kModule);
  const std::string symbol = "SorvaHotModuleRegister";
  size_t renamed = 0;
  for (auto at = std::search(module.begin(), module.end(), symbol.begin(), symbol.end()); at != module.end();
       at = std::search(at, module.end(), symbol.begin(), symbol.end()), ++renamed)
    *at ^= 0x20;  // 'S' -> 's': no longer the name the player asks for
  ASSERT_GT(renamed, 0u);
  SorvaHotTest::WriteFile(tmp / "renamed.so", module);
  WriteText(tmp / "truncated.meta", kImage.substr(0, kImage.size() - 1));
  ASSERT_EQ(RunSvxpack(good + "--cdn-out '" + tmp / "v2" + "'", nullptr), 0);
  struct Case {
    std::string args;
    bool withKey;
    int status;
    std::string expected;
  } cases[] = {
      {good + "--cdn-out '" + tmp / "c" + "'", false, 2, "no build key"},
      {good + "--cdn-out '" + tmp / "c" + "' --key-file '" + tmp / "key.json" + "'", true, 2,
       "is not a JSON object with the texts"},
      {good + "--module '" + tmp / "gone.so" + "' --cdn-out '" + tmp / "c" + "'", true, 1, "missing code module"},
      {good + "--cdn-out '" + tmp / "m.so/x" + "'", true, 1, "cannot create output folder"},
      {good + "--module '" + tmp / "m.so" + "' --cdn-out '" + tmp / "c" + "'", true, 1,
       "not a code module the player can load: " + tmp / "m.so" + ": not a shared object"},
      {good + "--module '" + tmp / "renamed.so" + "' --cdn-out '" + tmp / "c" + "'", true, 1,
       "has no registration function SorvaHotModuleRegister"},
      {good + "--meta '" + tmp / "truncated.meta" + "' --cdn-out '" + tmp / "c" + "'", true, 1,
       "not a metadata image: " + tmp / "truncated.meta"},
      {good + "--previous '" + tmp / "v2" + "' --cdn-out '" + tmp / "c" + "'", true, 1,
       "the data version 2 is not greater than version 2 of the previous release"},
      {"--module '" + tmp / "m.so" + "' --data-version 1", true, 2, "--hybrid-id is required"},
      {"--hybrid-id hid --module '" + kModule + "' --cdn-out '" + tmp / "c" + "'", true, 2,
       "--data-version is required"},
      {good + "--data-version x --cdn-out '" + tmp / "c" + "'", true, 2, "--data-version"},
      {good + "--no-such-option", true, 2, "--no-such-option"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(RunSvxpack(c.args, &out, c.withKey), c.status) << c.args << "\n" << out;
    EXPECT_NE(out.find(c.expected), std::string::npos) << c.args << "\n" << out;
    EXPECT_FALSE(fs::exists(tmp / "c")) << c.args;
  }
}

}  // namespace
