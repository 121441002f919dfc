// Kill points across an update: the player binary runs the update road with
// a preloaded counter (KillPoint.c) that kills it with SIGKILL at the n-th
// write into its data folder or rename there: before that write or inside
// it, after each 32nd of its bytes. After each kill the player is
// started again, as a user would, and that launch must end at the server's
// version with both files equal to the server's, the initial scene entered,
// no box for an unreadable local copy (HT-014, HT-015), and no temporary
// file left behind.
//
// Two roads: seeding from the package and then the patch to release 2 (the
// player's embedded server), and from release 2 the full download of a
// release 3 (the devserver with empty patch lists). The points are spread
// evenly over the cuts a clean run offers; SORVA_KILL_POINTS sets how many
// in all (200 by default, 40 under the sanitizers).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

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

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kDefaultPoints = 40;
#else
constexpr int kDefaultPoints = 200;
#endif

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct Road {
  std::string name;
  std::string start;                // data folder every round starts from ("" = empty)
  std::vector<std::string> server;  // player options that pick the server
  std::string cdn;                  // content-delivery folder whose h and m the launch must end with
};

class KillPoints : public ::testing::Test {
 protected:
  // The player with `env` set (through env(1), so rounds can run at once).
  Finished Player(const std::string& data, const std::vector<std::string>& env, const std::vector<std::string>& server) {
    std::vector<std::string> argv{"/usr/bin/env"};
    argv.insert(argv.end(), env.begin(), env.end());
    for (const char* a : {PLAYER_EXE, "--plain", "--auto", "--auto-delay", "0.2", "--timeout", "120"}) argv.push_back(a);
    argv.push_back("--data");
    argv.push_back(data);
    argv.insert(argv.end(), server.begin(), server.end());
    return SorvaE2E::Run(argv, 200);
  }
  struct Point {
    long at;
    int parts;  // 32nds of the write done before the kill
    std::string Name() const { return std::to_string(at) + "." + std::to_string(parts); }
  };
  std::vector<std::string> KillEnv(const std::string& data, Point p, const std::string& countFile = "") {
    std::vector<std::string> env{std::string("LD_PRELOAD=") + KILLPOINT_LIB, "SORVA_KILL_DIR=" + data,
                                 "SORVA_KILL_AT=" + std::to_string(p.at),
                                 "SORVA_KILL_PART=" + std::to_string(p.parts),
                                 "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
    if (!countFile.empty()) env.push_back("SORVA_KILL_COUNT=" + countFile);
    return env;
  }
  static void CopyFolder(const std::string& from, const std::string& to) {
    fs::create_directories(to);
    if (!from.empty()) fs::copy(from, to, fs::copy_options::recursive);
  }
  // What is wrong with a finished good launch in `data` ("" when nothing).
  static std::string Check(const Finished& run, const std::string& data, const Road& road) {
    if (run.exitCode != 0) return "exit " + std::to_string(run.exitCode) + "\n" + run.out + run.err;
    if (!Contains(run.out, "done: initial scene entered")) return "initial scene not entered\n" + run.out;
    if (Contains(run.out, "[HT-014]") || Contains(run.out, "[HT-015]")) return "locked on the local copy\n" + run.out;
    for (const char* f : {"_cld", "_cli"}) {
      const std::string server = road.cdn + "/android/" + kHybridID + "/" + (f[3] == 'd' ? "h" : "m");
      if (SorvaHotTest::ReadFile(data + "/" + kHybridID + f) != SorvaHotTest::ReadFile(server))
        return std::string(f) + " differs from the server's";
    }
    for (const auto& e : fs::recursive_directory_iterator(data)) {
      const std::string name = e.path().filename().string();
      if (Contains(name, ".tmp.") || Contains(name, "@temp@")) return "temporary file left: " + e.path().string();
    }
    return "";
  }

  // Runs the road's rounds; returns how many were killed.
  int RunRoad(const Road& road, int points) {
    // A clean run through the counter: how many points the road has.
    const std::string calib = tmp / (road.name + "-count");
    CopyFolder(road.start, calib);
    const std::string countFile = tmp / (road.name + ".count");
    Finished clean = Player(calib, KillEnv(calib, {0, 0}, countFile), road.server);
    EXPECT_EQ(Check(clean, calib, road), "") << road.name;
    const std::string kinds = Platform::FileUtil::ReadAll(countFile).value_or("");
    EXPECT_GT(kinds.size(), 4u) << road.name;
    // Every rename, and every write before it and after each 32nd of it.
    std::vector<Point> all;
    for (size_t i = 0; i < kinds.size(); ++i)
      for (int e = 0; e < (kinds[i] == 'W' ? 32 : 1); ++e) all.push_back({static_cast<long>(i + 1), e});
    std::vector<Point> at;
    const size_t want = std::min(all.size(), static_cast<size_t>(std::max(points, 1)));
    for (size_t i = 0; i < want; ++i) at.push_back(all[want > 1 ? i * (all.size() - 1) / (want - 1) : 0]);
    const long events = static_cast<long>(kinds.size());

    std::atomic<size_t> next{0};
    std::atomic<int> killed{0};
    std::mutex m;
    std::vector<std::string> failures;
    auto worker = [&] {
      for (size_t i; (i = next++) < at.size();) {
        const std::string data = tmp / (road.name + "-" + at[i].Name());
        CopyFolder(road.start, data);
        Finished cut = Player(data, KillEnv(data, at[i]), road.server);
        if (cut.exitCode == 128 + SIGKILL) ++killed;
        else if (!Check(cut, data, road).empty()) {
          std::lock_guard lock(m);
          failures.push_back("point " + at[i].Name() + ": neither killed nor done: " + Check(cut, data, road));
          continue;
        }
        Finished again = Player(data, {}, road.server);
        if (std::string why = Check(again, data, road); !why.empty()) {
          std::lock_guard lock(m);
          failures.push_back("point " + at[i].Name() + ": " + why);
        }
        fs::remove_all(data);
      }
    };
    std::vector<std::thread> workers;
    // A launch mostly waits on its frames and timers, so rounds overlap well
    // beyond the core count.
    for (int w = 0; w < 16; ++w) workers.emplace_back(worker);
    for (auto& w : workers) w.join();
    for (const auto& f : failures) ADD_FAILURE() << road.name << " " << f;
    std::printf("kill points: %s: %ld points in a clean run, %zu rounds, %d killed\n", road.name.c_str(), events,
                at.size(), killed.load());
    RecordProperty(road.name + "_rounds", static_cast<int>(at.size()));
    RecordProperty(road.name + "_killed", killed.load());
    return killed.load();
  }

  // The devserver beside the player and a configuration naming it.
  std::string ConfigFor(Background& server) {
    std::string first = server.WaitForLine("devserver: SSO base ");
    EXPECT_FALSE(first.empty()) << "devserver did not start";
    auto json = nlohmann::ordered_json::parse(
        Platform::FileUtil::ReadAll(kSample + "/resources/RuntimeData.json").value_or("{}"));
    json["_serverSSOUrls"] = {first.substr(std::string("devserver: SSO base ").size())};
    const std::string path = tmp / "RuntimeData.json";
    std::ofstream(path) << json.dump(2);
    return path;
  }

  TempDir tmp;
};

TEST_F(KillPoints, EveryKillDuringAnUpdateIsRepairedByTheNextLaunch) {
  const char* env = std::getenv("SORVA_KILL_POINTS");
  const int points = env ? std::max(2, std::atoi(env)) : kDefaultPoints;

  Road patch{"patch", "", {}, kSample + "/cdn"};
  const int killedA = RunRoad(patch, points - points / 4);

  // Release 3 from the changed module; the devserver serves no patch for it.
  std::string error;
  auto key = SorvaBuild::LoadBuildKey(kSample + "/resources/HybridCryptoSettings.json", &error);
  ASSERT_TRUE(key) << error;
  SorvaBuild::ReleaseInputs in;
  in.hybridID = kHybridID;
  in.version = 3;
  in.metaImages = {kSample + "/meta/SampleGame.meta"};
  in.codeModules = {SAMPLE_MODULE_V3};
  in.cdnDir = tmp / "cdn3";
  auto made = SorvaBuild::MakeRelease(in, {kSample + "/package", kSample + "/cdn"}, *key);
  ASSERT_TRUE(made.success) << made.error;
  const std::string v2 = tmp / "at-v2";
  ASSERT_EQ(Check(Player(v2, {}, {}), v2, patch), "");
  Background server({DEVSERVER_EXE, "--cdn", tmp / "cdn3", "--no-patch"});
  Road full{"full", v2, {"--config", ConfigFor(server)}, tmp / "cdn3"};
  const int killedB = RunRoad(full, points / 4);
  EXPECT_GT(killedA + killedB, 0);
}

}  // namespace
