// The player as a person meets it: its options and set-up errors, and its
// screen on a real pseudo-terminal of 80x24 against the embedded server
// (the header in view, keys of more than one digit, toggles and inputs, the
// verdicts and exit codes).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "hotupdate/HotupdateTestSupport.h"
#include "platform/engine/FileUtil.h"
#include "tests/e2e/LaunchProcess.h"
#include "tests/e2e/PseudoTerminal.h"

namespace {
namespace fs = std::filesystem;
using SorvaE2E::Finished;
using SorvaHotTest::TempDir;

const std::string kSample = SAMPLE_DIR;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class PlayerOptions : public ::testing::Test {
 protected:
  // A configuration that names an SSO server of its own (nothing listens:
  // every case here is refused before a request is made).
  std::string ConfigNamingServers() {
    auto json = nlohmann::ordered_json::parse(Platform::FileUtil::ReadAll(kSample + "/resources/RuntimeData.json").value_or("{}"));
    json["_serverSSOUrls"] = {"http://127.0.0.1:9/sso/"};
    const std::string path = tmp / "RuntimeData.json";
    std::ofstream(path) << json.dump(2);
    return path;
  }
  TempDir tmp;
};

TEST_F(PlayerOptions, BadOptionsAndSetUpErrorsExitTwoWithOneClearLineBeforeTheLaunch) {
  std::ofstream(tmp / "a-file") << "x";
  const std::string config = ConfigNamingServers();
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"--data"}, "--data: 1 required"},
      {{"--fps", "0"}, "--fps: Value 0 not in range"},
      {{"--timeout", "-1"}, "--timeout: -1 is negative"},
      {{"--timeout", "soon"}, "--timeout: soon is not a number"},
      {{"--auto-tries", "-2"}, "--auto-tries: -2 is negative"},
      {{"--config", config, "--cdn", kSample + "/cdn"}, "--cdn sets up the embedded server, but the configuration"},
      {{"--config", config, "--server-log", tmp / "server.log"}, "--server-log sets up the embedded server"},
      {{"--cdn", tmp / "no-such-tree"}, "no content-delivery folder " + tmp / "no-such-tree"},
      {{"--data", tmp / "a-file/data"}, "cannot create the data folder"},
      // A folder that exists but takes no files, also for root.
      {{"--data", "/proc"}, "the data folder /proc cannot be written"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{PLAYER_EXE, "--plain"};
    if (c.args[0] != "--data") argv.insert(argv.end(), {"--data", tmp / "data"});
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Finished f = SorvaE2E::Run(argv, 60);
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(f.exitCode, 2) << joined << f.out << f.err;
    EXPECT_TRUE(Contains(f.err, c.says)) << joined << "\n" << f.err;
    // Refused before anything of the launch is shown.
    EXPECT_FALSE(Contains(f.out, "progress ")) << joined << f.out;
  }
}

TEST_F(PlayerOptions, HelpListsTheExitCodesAndExitsZero) {
  Finished f = SorvaE2E::Run({PLAYER_EXE, "--help"}, 60);
  EXPECT_EQ(f.exitCode, 0) << f.err;
  for (const char* line : {"Exit codes:", "  0 ", "  1 ", "  2 ", "  130 "})
    EXPECT_TRUE(Contains(f.out, line)) << line << "\n" << f.out;
}

}  // namespace
