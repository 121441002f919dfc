// The patch road of one update on a 64 MiB blob, as the start-up runs it:
// read the stored local blob and the stored patch (MD5 checked), decrypt the
// patch, decrypt the blob (plain MD5 checked), apply the patch (new plain MD5
// checked), encrypt the result (stored MD5 checked) and write it (written
// MD5 checked). Frames run on the real clock; reports the wall time and the
// longest main-thread frame (goal: no frame over 50 ms).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "BenchSupport.h"
#include "bench/BenchOptions.h"
#include "base/MD5Helper.h"
#include "hotupdate/HybridDataBSDiffPatcher.h"
#include "hotupdate/HybridDataCryptor.h"
#include "hotupdate/HybridDataReader.h"
#include "hotupdate/HybridDataWriter.h"
#include "platform/engine/Player.h"
#include "platform/engine/World.h"

using namespace SorvaHybrid;
using namespace SorvaBench;
using Clock = std::chrono::steady_clock;

namespace {
struct Host : Platform::MonoBehaviour {
  SORVA_COMPONENT(Host)
};

double g_longestFrameMs = 0;
std::string g_failure;
std::string g_stage = "start";

// Runs one operator to its end, failing the road when it does not succeed.
Platform::Routine Step(HybridDataOperator& op) {
  g_stage = op.LogTag();
  co_await op.Operation();
  if (!op.Success() && g_failure.empty()) g_failure = op.LogTag() + ": " + op.Error().value_or("?");
}

Platform::Routine Road(std::string dir, std::string hashOutOld, std::string hashInOld, std::string hashInNew,
                       std::string hashOutNew, std::string hashOutPatch, bool& done) {
  HybridLocalDataReader blob(dir + "/road-old-stored", hashOutOld, 3, 600, true);
  co_await Step(blob);
  HybridLocalDataReader patchFile(dir + "/road-patch-stored", hashOutPatch, 3, 600, true);
  co_await Step(patchFile);
  HybridDataCryptor patchPlain(false, patchFile.TakeData(), "", 3, 600, true);
  co_await Step(patchPlain);
  HybridDataCryptor oldPlain(false, blob.TakeData(), hashInOld, 3, 600, true);
  co_await Step(oldPlain);
  HybridDataBSDiffPatcher patcher(oldPlain.TakeResult(), patchPlain.TakeResult(), hashInNew, 3, 600, true);
  co_await Step(patcher);
  HybridDataCryptor newStored(true, patcher.TakeResult(), hashOutNew, 3, 600, true);
  co_await Step(newStored);
  HybridDataWriter writer(dir + "/road-new-stored", newStored.TakeResult(), 3, 600, true);
  co_await Step(writer);
  g_stage = "the end of the road (buffers released)";
  done = true;
}
}  // namespace

int main(int argc, char** argv) {
  BenchOptions options("The patch road of one update on a 64 MiB blob: wall time and longest main-thread frame", 1,
                       SORVA_BENCH_CACHE);
  if (auto exit = options.Parse(argc, argv)) return *exit;
  const std::string dir = options.data;
  const std::string oldPath = dir + "/bsdiff-old", newPath = dir + "/bsdiff-new", patchPath = dir + "/bsdiff-patch";
  if (!std::filesystem::exists(patchPath) &&
      Shell(std::string(SORVA_BSPATCH_BENCH) + " --rounds 1 --pairs own --data " + dir) != 0)
    return 1;
  DataCipherKeys keys;
  for (size_t i = 0; i < keys.key.size(); ++i) keys.key[i] = static_cast<uint8_t>(i * 7 + 1);
  for (size_t i = 0; i < keys.iv.size(); ++i) keys.iv[i] = static_cast<uint8_t>(i * 13 + 5);
  HybridDataCryptor::SetKeys(keys);

  const Bytes oldPlain = ReadFile(oldPath), newPlain = ReadFile(newPath), patch = ReadFile(patchPath);
  auto oldStored = DataCipher::Transform(true, oldPlain, keys).result;
  auto newStored = DataCipher::Transform(true, newPlain, keys).result;
  auto patchStored = DataCipher::Transform(true, patch, keys).result;
  WriteFile(dir + "/road-old-stored", oldStored.data(), oldStored.size());
  WriteFile(dir + "/road-patch-stored", patchStored.data(), patchStored.size());
  using SorvaHot::MD5Helper;

  Platform::Player player(std::make_unique<Platform::RealClock>());
  auto* host = Platform::GameObject::Create("road")->AddComponent<Host>();
  std::vector<double> walls, longest;
  bool allSame = true;
  for (int round = 0; round < options.rounds; ++round) {
    g_longestFrameMs = 0;
    bool done = false;
    // The manifests' hashes, known before the road starts.
    auto road = Road(dir, MD5Helper::Bytes2MD5(oldStored), MD5Helper::Bytes2MD5(oldPlain),
                     MD5Helper::Bytes2MD5(newPlain), MD5Helper::Bytes2MD5(newStored),
                     MD5Helper::Bytes2MD5(patchStored), done);
    const auto begin = Clock::now();
    auto frameStart = Clock::now();
    host->StartCoroutine(std::move(road));
    // The first frame is the routine's start, up to its first wait.
    g_longestFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count();
    int frames = 0;
    while (!done && g_failure.empty()) {
      frameStart = Clock::now();
      player.Frame();
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count();
      if (ms > 50) std::printf("  long frame %.1f ms during %s\n", ms, g_stage.c_str());
      g_longestFrameMs = std::max(g_longestFrameMs, ms);
      ++frames;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double wall = std::chrono::duration<double>(Clock::now() - begin).count();
    if (!g_failure.empty()) {
      std::printf("patch road failed: %s\n", g_failure.c_str());
      return 1;
    }
    const bool same = ReadFile(dir + "/road-new-stored") == newStored;
    allSame &= same;
    walls.push_back(wall);
    longest.push_back(g_longestFrameMs);
    std::printf("patch road, 64 MiB blob: wall %.2f s over %d frames, longest main-thread frame %.1f ms (goal <= 50), "
                "result %s\n",
                wall, frames, g_longestFrameMs, same ? "identical" : "DIFFERENT");
  }
  if (options.rounds > 1) {
    PrintSpread("wall seconds", walls, "");
    PrintSpread("longest frame ms", longest, "(goal <= 50)");
  }
  return allSame && SpreadOf(longest).max <= 50 ? 0 : 2;
}
