// Whole launches of the host player against the sample build: the binary
// runs the way the README runs it (plain output, --auto), each in a data
// folder of its own, and what it printed and what the server saw are
// checked. The server is the player's embedded one, or the devserver
// executable beside it for the failure cases.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include <nlohmann/json.hpp>

#include "apps/svxpack/BuildKey.h"
#include "apps/svxpack/MakeRelease.h"
#include "hotupdate/HotupdateTestSupport.h"
#include "platform/engine/FileUtil.h"
#include "tests/e2e/LaunchProcess.h"

namespace {
namespace fs = std::filesystem;
using SorvaE2E::Background;
using SorvaE2E::Finished;
using SorvaHotTest::TempDir;

const std::string kSample = SAMPLE_DIR;
const std::string kHybridID = SAMPLE_HYBRID_ID;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The progress values the player printed, as written ("0.20").
std::vector<std::string> Progress(const std::string& out) {
  std::vector<std::string> values;
  for (const auto& l : Lines(out))
    if (l.rfind("progress ", 0) == 0) values.push_back(l.substr(9, 4));
  return values;
}

// What the server was asked, from its log lines: the SSO action, or the
// content path below the HybridID folder ("m", "patch/__list", "patch/<hash>").
std::vector<std::string> Asked(const std::vector<std::string>& log) {
  std::vector<std::string> asked;
  static const std::regex line(R"(devserver: \w+ /(sso|cdn|broken)/([^ ?]*)\S* -> (\d+).*)");
  for (const auto& l : log) {
    std::smatch m;
    if (!std::regex_match(l, m, line)) continue;
    std::string what = m[2];
    const std::string prefix = "android/" + kHybridID + "/";
    if (what.rfind(prefix, 0) == 0) what = what.substr(prefix.size());
    if (what.rfind("patch/", 0) == 0 && what != "patch/__list") what = "patch/<hash>";
    asked.push_back((m[1] == "broken" ? "broken:" : "") + what + (m[3] == "200" ? "" : " " + m[3].str()));
  }
  return asked;
}

std::vector<std::string> FileLines(const std::string& path) {
  return Lines(Platform::FileUtil::ReadAll(path).value_or(""));
}

SorvaHybrid::DataCipherKeys SampleKey() {
  std::string error;
  auto key = SorvaBuild::LoadBuildKey(kSample + "/resources/HybridCryptoSettings.json", &error);
  EXPECT_TRUE(key) << error;
  return key.value_or(SorvaHybrid::DataCipherKeys{});
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class PlayerLaunch : public ::testing::Test {
 protected:
  // The player in this test's data folder, plain output, answering by itself.
  Finished Player(std::vector<std::string> extra) {
    std::vector<std::string> argv{PLAYER_EXE, "--plain", "--auto", "--auto-delay", "0.5", "--data", data,
                                  "--timeout", "180"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    Finished f = SorvaE2E::Run(argv);
    RecordProperty("output", f.out);
    return f;
  }
  // The embedded server's log of one run.
  std::vector<std::string> ServerLog(const std::string& name) { return FileLines(tmp / name); }

  // A devserver beside the player and a configuration that names it.
  std::string ConfigFor(Background& server) {
    std::string first = server.WaitForLine("devserver: SSO base ");
    EXPECT_FALSE(first.empty()) << "devserver did not start";
    auto text = Platform::FileUtil::ReadAll(kSample + "/resources/RuntimeData.json");
    EXPECT_TRUE(text) << kSample;
    auto json = nlohmann::ordered_json::parse(text.value_or("{}"));
    json["_serverSSOUrls"] = {first.substr(std::string("devserver: SSO base ").size())};
    const std::string path = tmp / "RuntimeData.json";
    std::ofstream(path) << json.dump(2);
    return path;
  }

  TempDir tmp;
  std::string data = tmp / "data";
};

const std::vector<std::string> kPatchRoad{"0.02", "0.05", "0.08", "0.10", "0.15", "0.20", "0.30", "0.40",
                                          "0.45", "0.50", "0.55", "0.60", "0.65", "0.80", "0.90", "0.95"};

TEST_F(PlayerLaunch, FirstRunSeedsPatchesLoadsCodeAndEntersTheInitialSceneThenASecondRunFindsItUpToDate) {
  Finished first = Player({"--server-log", tmp / "first.log"});
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  EXPECT_EQ(Progress(first.out), kPatchRoad) << first.out;
  EXPECT_TRUE(Contains(first.out, "console: sample game 2: Sorva sample game has taken over")) << first.out;
  EXPECT_TRUE(Contains(first.out, "done: initial scene entered: SampleGame.Entry started")) << first.out;
  // Seeded from the package, then patched to the content-delivery version.
  EXPECT_EQ(SorvaHotTest::ReadFile(data + "/" + kHybridID + "_cld"),
            SorvaHotTest::ReadFile(kSample + "/cdn/android/" + kHybridID + "/h"));
  EXPECT_EQ(SorvaHotTest::ReadFile(data + "/" + kHybridID + "_cli"),
            SorvaHotTest::ReadFile(kSample + "/cdn/android/" + kHybridID + "/m"));
  auto asked = Asked(ServerLog("first.log"));
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front(), "ssoGetIP");
  std::vector<std::string> road(std::find(asked.begin(), asked.end(), "ssoGetCBundleUrl"), asked.end());
  EXPECT_EQ(road, (std::vector<std::string>{"ssoGetCBundleUrl", "m", "patch/__list", "patch/<hash>"}))
      << testing::PrintToString(asked);

  Finished second = Player({"--server-log", tmp / "second.log"});
  ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
  EXPECT_EQ(Progress(second.out),
            (std::vector<std::string>{"0.02", "0.05", "0.08", "0.10", "0.15", "0.20", "0.90", "0.95"}));
  auto asked2 = Asked(ServerLog("second.log"));
  std::vector<std::string> road2(std::find(asked2.begin(), asked2.end(), "ssoGetCBundleUrl"), asked2.end());
  EXPECT_EQ(road2, (std::vector<std::string>{"ssoGetCBundleUrl", "m"})) << testing::PrintToString(asked2);
}

TEST_F(PlayerLaunch, WithoutAPatchTheWholeBlobIsDownloaded) {
  Background server({DEVSERVER_EXE, "--cdn", kSample + "/cdn", "--no-patch"});
  Finished run = Player({"--config", ConfigFor(server)});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(Progress(run.out), (std::vector<std::string>{"0.02", "0.05", "0.08", "0.10", "0.15", "0.20", "0.30",
                                                         "0.40", "0.65", "0.80", "0.90", "0.95"}));
  server.Stop();
  auto asked = Asked(server.Lines());
  std::vector<std::string> road(std::find(asked.begin(), asked.end(), "ssoGetCBundleUrl"), asked.end());
  EXPECT_EQ(road, (std::vector<std::string>{"ssoGetCBundleUrl", "m", "patch/__list", "h"}))
      << testing::PrintToString(asked);
}

TEST_F(PlayerLaunch, AFailingFirstRootHandsOverToTheNextOne) {
  Background server({DEVSERVER_EXE, "--cdn", kSample + "/cdn", "--fail-first-root"});
  Finished run = Player({"--config", ConfigFor(server)});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  server.Stop();
  auto asked = Asked(server.Lines());
  std::vector<std::string> road(std::find(asked.begin(), asked.end(), "ssoGetCBundleUrl"), asked.end());
  ASSERT_GE(road.size(), 3u) << testing::PrintToString(asked);
  // The manifest is asked of the broken root first (its reader's attempts stay
  // there), then of the next root, which serves the rest of the update.
  EXPECT_EQ(road[1], "broken:m 503");
  auto good = std::find_if(road.begin() + 1, road.end(), [](const std::string& a) { return a.rfind("broken:", 0); });
  ASSERT_NE(good, road.end());
  EXPECT_EQ(*good, "m");
  EXPECT_EQ(std::vector<std::string>(good, road.end()), (std::vector<std::string>{"m", "patch/__list", "patch/<hash>"}))
      << testing::PrintToString(asked);
}

TEST_F(PlayerLaunch, AClosedServerStopsAtItsBoxAndTheRunFails) {
  Background server({DEVSERVER_EXE, "--cdn", kSample + "/cdn", "--server-closed", "--closed-action", "4",
                     "--closed-err-t", "7"});
  Finished run = Player({"--config", ConfigFor(server)});
  EXPECT_NE(run.exitCode, 0) << run.out;
  EXPECT_EQ(Progress(run.out), (std::vector<std::string>{"0.02", "0.05"}));
  EXPECT_TRUE(Contains(run.out, "box: sso 214:4,7")) << run.out;
  EXPECT_TRUE(Contains(run.err, "stopped at a box that offers no")) << run.err;
  EXPECT_FALSE(fs::exists(data + "/" + kHybridID + "_cli"));
}

TEST_F(PlayerLaunch, ADamagedPatchShowsItsFailureBoxAndIsReported) {
  // The tree with its one patch damaged: the download no longer matches the
  // list's MD5, so every cycle of the patch download fails.
  const std::string cdn = tmp / "cdn";
  fs::copy(kSample + "/cdn", cdn, fs::copy_options::recursive);
  for (const auto& e : fs::directory_iterator(cdn + "/android/" + kHybridID + "/patch")) {
    if (e.path().filename() == "__list") continue;
    auto bytes = SorvaHotTest::ReadFile(e.path().string());
    bytes[bytes.size() / 2] ^= 0x5A;
    SorvaHotTest::WriteFile(e.path().string(), bytes);
  }
  Background server({DEVSERVER_EXE, "--cdn", cdn});
  Finished run = Player({"--config", ConfigFor(server), "--auto-tries", "1"});
  EXPECT_EQ(run.exitCode, 1) << run.out;
  EXPECT_TRUE(Contains(run.out, "box: [HT-007] read part2 p failed")) << run.out;
  EXPECT_TRUE(Contains(run.out, "choice: (2) Try again")) << run.out;
  EXPECT_TRUE(Contains(run.err, "gave up after 1 answers")) << run.err;
  // Never the full download; the failed cycle was reported.
  server.Stop();
  auto asked = Asked(server.Lines());
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "h"), 0) << testing::PrintToString(asked);
  EXPECT_GE(std::count(asked.begin(), asked.end(), "ssoCBundleError"), 1) << testing::PrintToString(asked);
  bool reported = false;
  for (const auto& l : server.Lines()) reported = reported || Contains(l, "report: [HT-007] read part2 p failed");
  EXPECT_TRUE(reported);
}

TEST_F(PlayerLaunch, AReleaseMadeFromAChangedModuleIsPatchedToOnTheNextRun) {
  ASSERT_EQ(Player({}).exitCode, 0);
  // Release 3 from the changed module, with patches from releases 1 and 2.
  SorvaBuild::ReleaseInputs in;
  in.hybridID = kHybridID;
  in.version = 3;
  in.metaImages = {kSample + "/meta/SampleGame.meta"};
  in.codeModules = {SAMPLE_MODULE_V3};
  in.cdnDir = tmp / "cdn3";
  auto made = SorvaBuild::MakeRelease(in, {kSample + "/package", kSample + "/cdn"}, SampleKey());
  ASSERT_TRUE(made.success) << made.error;
  ASSERT_EQ(made.release.patchedFrom.size(), 2u);

  Finished run = Player({"--cdn", tmp / "cdn3", "--server-log", tmp / "third.log"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(Progress(run.out), kPatchRoad);
  EXPECT_TRUE(Contains(run.out, "console: sample game 3: Sorva sample game has taken over")) << run.out;
  auto asked = Asked(ServerLog("third.log"));
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "patch/<hash>"), 1) << testing::PrintToString(asked);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "h"), 0);
}

TEST_F(PlayerLaunch, WithArabicSupportUICamerasMirrorAndLabelsMirrorBackInStep) {
  // A release whose initial scene holds the probe alone, as package and as
  // content-delivery tree, so the launch seeds it and finds it up to date.
  const std::string scene = tmp / "InitialScene.json";
  std::ofstream(scene) << R"({"name": "InitialScene", "objects": [
      {"name": "Probe", "components": [{"type": "MirrorProbe.Check"}]}]})";
  SorvaBuild::ReleaseInputs in;
  in.hybridID = kHybridID;
  in.version = 1;
  in.metaImages = {kSample + "/meta/SampleGame.meta"};
  in.codeModules = {MIRROR_PROBE_MODULE};
  in.bundleFiles = {scene};
  in.packageDir = tmp / "package";
  in.cdnDir = tmp / "cdn";
  auto made = SorvaBuild::MakeRelease(in, {}, SampleKey());
  ASSERT_TRUE(made.success) << made.error;

  auto text = Platform::FileUtil::ReadAll(kSample + "/resources/RuntimeData.json");
  ASSERT_TRUE(text);
  auto config = nlohmann::ordered_json::parse(*text);
  ASSERT_EQ(config["_supportArab"], true);  // the sample's own setting
  struct Case {
    bool supportArab;
    std::vector<std::string> lines;
  } cases[] = {{true,
                {"console: mirror probe: effect template built", "console: mirror probe: UI camera has MirrorFlipCamera",
                 "console: mirror probe: display off: camera plain, label plain",
                 "console: mirror probe: display on: camera mirrored, label mirrored",
                 "console: mirror probe: display off: camera plain, label plain"}},
               // Without the support no camera mirrors, so a game must not turn the display on.
               {false,
                {"console: mirror probe: effect template built", "console: mirror probe: UI camera has no MirrorFlipCamera",
                 "console: mirror probe: display off: camera plain, label plain",
                 "console: mirror probe: display on: camera plain, label mirrored",
                 "console: mirror probe: display off: camera plain, label plain"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.supportArab);
    config["_supportArab"] = c.supportArab;
    const std::string path = tmp / "RuntimeData.json";
    std::ofstream(path) << config.dump(2);
    fs::remove_all(data);
    Finished run = Player({"--config", path, "--package", tmp / "package", "--cdn", tmp / "cdn"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    std::vector<std::string> probe;
    for (const auto& l : Lines(run.out))
      if (Contains(l, "mirror probe:")) probe.push_back(l);
    EXPECT_EQ(probe, c.lines) << run.out;
  }
}

}  // namespace
