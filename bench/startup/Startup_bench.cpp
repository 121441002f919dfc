// A whole launch of the start scene with a patch update of a 64 MiB blob over
// loopback, on the real clock, raced in alternating rounds against the same
// work done by the reference tools one after another: curl (manifest, patch
// list, patch), openssl enc -d (manifest, patch, local blob), bspatch,
// openssl enc (new blob) and md5sum (patch, local blob, new blob).
//
// Reports per round the update stage's wall time (bar 0.20 to 0.90), the
// tools' sum, the ratio (wall minus the idle bound, over the tools' sum),
// the longest main-thread frame during the stage and the peak resident size
// of the process during the launch. The idle bound is what the per-frame
// polls can cost after the awaited work has finished: one frame period for
// each wait on the road (the update road has no fixed pauses of its own
// when nothing fails).
#include <sys/resource.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "base/MD5Helper.h"
#include "base/RuntimeData.h"
#include "bridge/BridgeSettings.h"
#include "hotupdate/BinarySerializer.h"
#include "hotupdate/DataCipher.h"
#include "hotupdate/HybridDataCryptor.h"
#include "hotupdate/HybridManifest.h"
#include "netprobe/SSOTesterHttpWebRequest.h"
#include "platform/engine/Application.h"
#include "platform/engine/Player.h"
#include "platform/engine/PlayerPrefs.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "platform/engine/ThreadPool.h"
#include "platform/render/Camera.h"
#include "platform/ui/UIToolkit.h"
#include "startup/HybridStart.h"
#include "startup/HybridStartSceneJson.h"
#include "startup/HybridUISetup.h"
#include "testkit/LoopbackServer.h"
#include "testkit/TempFolder.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;
using SorvaHot::MD5Helper;
using SorvaHybrid::DataCipher;
using SorvaHybrid::HybridStart;

namespace {

// Waits on the update road when nothing fails, each resumed by a per-frame
// poll: 12 operators (each a pool task or request, most with a hash task),
// two local reads with their checks, two renames.
constexpr int kRoadWaits = 30;

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void WriteAll(const std::string& path, const Bytes& data) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}
std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }
std::string Hex(const uint8_t* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) out += {d[p[i] >> 4], d[p[i] & 15]};
  return out;
}
int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }
// CPU time of the calling thread: what a frame costs apart from being
// preempted on a busy machine.
double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Peak resident size since the last reset, in MiB.
double PeakMiB() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}
double RssMiB() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Stored manifest of a blob with no items (the bench loads no code).
Bytes StoredManifest(const Bytes& plain, const Bytes& stored, const SorvaHybrid::DataCipherKeys& keys) {
  SorvaHybrid::HybridManifest m(static_cast<int32_t>(plain.size()), MD5Helper::Bytes2MD5(plain),
                                static_cast<int32_t>(stored.size()), MD5Helper::Bytes2MD5(stored), 1,
                                std::vector<std::optional<SorvaHybrid::HybridManifestItem>>{},
                                std::vector<std::optional<SorvaHybrid::HybridManifestItem>>{});
  return DataCipher::Transform(true, *ChangeList::BinarySerializer::ConvertToBytes(m), keys).result;
}

struct Files {
  std::string dir, persistent, package, tools;
  std::string oldStored, oldManifest, newStoredHash;
  size_t blobBytes = 0;
};

struct Round {
  double wall = 0, idle = 0, longestFrameMs = 0, longestFrameCpuMs = 0, peakMiB = 0, baseMiB = 0, peakSeenMiB = 0;
  float peakAt = 0;
  bool ok = false;
  // Seconds from the frame that showed one bar value to the frame that
  // showed the next, in the order shown (value, seconds).
  std::vector<std::pair<float, double>> steps;
};

// What each step of the road covers, by the bar value that starts it.
const char* StepName(float bar) {
  struct Named {
    float bar;
    const char* name;
  };
  static const Named names[] = {
      {0.20f, "manifest fetch + decrypt"}, {0.30f, "patch list"},         {0.40f, "(no work)"},
      {0.45f, "patch download + MD5"},     {0.50f, "patch decrypt"},      {0.55f, "local read+MD5+decrypt, bspatch"},
      {0.60f, "re-encrypt + MD5"},         {0.65f, "(no work)"},          {0.80f, "writes, fsync, MD5, renames"},
  };
  for (const auto& n : names)
    if (n.bar == bar) return n.name;
  return "?";
}

class Bench {
 public:
  Bench(Files files, std::string keyHex, std::string ivHex)
      : _f(std::move(files)), _keyHex(std::move(keyHex)), _ivHex(std::move(ivHex)) {}

  void Serve(const std::string& manifest, const std::string& list, const std::string& patchPath,
             const std::string& patch) {
    _sso.Route("/sso/ssoGetIP", {200, R"({"succ":true,"ip":"127.0.0.1"})", "application/json"});
    _sso.Route("/sso/ssoCBundleError", {200, "{}"});
    nlohmann::json reply = {{"succ", true}, {"bd_url_list", {_cdn.Url("/cdn")}}};
    _sso.Route("/sso/ssoGetCBundleUrl", {200, reply.dump(), "application/json"});
    _cdn.Route("/cdn/android/hid/m", {200, manifest});
    _cdn.Route("/cdn/android/hid/patch/__list", {200, list});
    _cdn.Route(patchPath, {200, patch});
    _patchPath = patchPath;
    nlohmann::json rd = {{"_hybridID", "hid"}, {"_channel", "bench"}, {"_version", "1"},
                         {"_serverSSOUrls", {_sso.Url("/sso/")}}};
    Platform::Resources::Install("RuntimeData", rd.dump());
    SorvaBuild::RuntimeData::Unload();
  }

  Round Ours() {
    fs::copy_file(_f.oldStored, _f.persistent + "/hid_cld", fs::copy_options::overwrite_existing);
    fs::copy_file(_f.oldManifest, _f.persistent + "/hid_cli", fs::copy_options::overwrite_existing);
    HybridStart::_loadFinished = false;
    Platform::ThreadPool::WaitIdle();
    ResetPeak();
    const double base = RssMiB();
    auto root = Boot();
    auto* start = root->FindChild("HybridStart")->GetComponent<HybridStart>();
    Platform::Handle<HybridStart> driver(start);
    Round r;
    r.baseMiB = base;
    Clock::time_point begin{}, end{}, lastStep{};
    float shown = 0;
    int frames = 0;
    const auto limit = Clock::now() + std::chrono::minutes(5);
    while (!HybridStart::_loadFinished && Clock::now() < limit) {
      const auto a = Clock::now();
      const double cpu0 = ThreadCpuMs();
      _player.Frame();
      const double cpu = ThreadCpuMs() - cpu0;
      const auto b = Clock::now();
      const auto& p = driver->ProgressHistory();
      const bool inStage = !p.empty() && p.back() >= 0.20f && begin != Clock::time_point{};
      if (inStage && end == Clock::time_point{}) {
        const double ms = Seconds(a, b) * 1000;
        if (ms > 4) std::printf("  frame of %.1f ms (%.1f ms on the CPU) at bar %.2f\n", ms, cpu, p.back());
        r.longestFrameMs = std::max(r.longestFrameMs, ms);
        r.longestFrameCpuMs = std::max(r.longestFrameCpuMs, cpu);
        ++frames;
      }
      if (const double rss = RssMiB(); rss > r.peakSeenMiB) {
        r.peakSeenMiB = rss;
        r.peakAt = p.empty() ? 0 : p.back();
      }
      if (!p.empty() && p.back() >= 0.20f && begin == Clock::time_point{}) begin = lastStep = b;
      if (!p.empty() && begin != Clock::time_point{} && end == Clock::time_point{} && p.back() != shown) {
        if (shown >= 0.20f) r.steps.emplace_back(shown, Seconds(lastStep, b));
        shown = p.back();
        lastStep = b;
      }
      if (!p.empty() && p.back() >= 0.90f && end == Clock::time_point{}) end = b;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    r.peakMiB = PeakMiB();
    // The next launch probes afresh instead of waiting out this one's watchdog.
    SorvaHot::SSOTester::SSOTesterHttpWebRequest::Clear();
    r.ok = HybridStart::_loadFinished && MD5Helper::File2MD5(_f.persistent + "/hid_cld") == _f.newStoredHash;
    r.wall = Seconds(begin, end);
    r.idle = frames > 0 ? kRoadWaits * r.wall / frames : 0;
    Platform::Object::Destroy(root.Get());
    _player.Frame();
    return r;
  }

  // The same work by the tools, one after another; -1 when one fails.
  // `each` gets the seconds of every command.
  double Tools(std::vector<double>* each = nullptr) {
    const std::string t = _f.tools, k = " -K " + _keyHex + " -iv " + _ivHex;
    const std::string cmds[] = {
        "curl -sf -o " + t + "/m " + _cdn.Url("/cdn/android/hid/m") + " -o " + t + "/list " +
            _cdn.Url("/cdn/android/hid/patch/__list") + " -o " + t + "/patch " + _cdn.Url(_patchPath),
        "openssl enc -d -aes-256-cbc" + k + " -in " + t + "/m -out " + t + "/m.plain",
        "openssl enc -d -aes-256-cbc" + k + " -in " + t + "/patch -out " + t + "/patch.plain",
        "openssl enc -d -aes-256-cbc" + k + " -in " + _f.oldStored + " -out " + t + "/old.plain",
        "bspatch " + t + "/old.plain " + t + "/new.plain " + t + "/patch.plain",
        "openssl enc -aes-256-cbc" + k + " -in " + t + "/new.plain -out " + t + "/new.stored",
        "md5sum " + t + "/patch " + _f.oldStored + " " + t + "/new.stored > /dev/null",
    };
    const auto a = Clock::now();
    for (const auto& c : cmds) {
      const auto c0 = Clock::now();
      if (Shell(c) != 0) {
        std::fprintf(stderr, "failed: %s\n", c.c_str());
        return -1;
      }
      if (each) each->push_back(Seconds(c0, Clock::now()));
    }
    const double s = Seconds(a, Clock::now());
    if (MD5Helper::File2MD5(t + "/new.stored") != _f.newStoredHash) return -1;
    return s;
  }

 private:
  Platform::Handle<Platform::GameObject> Boot() {
    return Platform::TemplateLoader::Instantiate(SorvaHybrid::HybridStartSceneJson());
  }

  Files _f;
  std::string _keyHex, _ivHex, _patchPath;
  Testkit::LoopbackServer _sso, _cdn;
  Platform::Player _player{std::make_unique<Platform::RealClock>()};
};

void Stats(const char* what, std::vector<double> v, const char* unit) {
  std::sort(v.begin(), v.end());
  std::printf("  %-34s min %8.3f  median %8.3f  max %8.3f %s\n", what, v.front(), v[v.size() / 2], v.back(), unit);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Start-up launch with a 64 MiB patch update against curl + openssl + bspatch + md5sum"};
  int rounds = 3;
  std::string data = SORVA_HOTUPDATE_BENCH_CACHE;
  app.add_option("--rounds", rounds, "rounds of each side, alternating")->check(CLI::Range(1, 50));
  app.add_option("--data", data, "folder holding bsdiff-old, bsdiff-new and bsdiff-patch (bench_hotupdate_bspatch "
                                 "makes them)");
  bool steps = false;
  app.add_flag("--steps", steps, "also print the median time of each step of the road and of each tool");
  CLI11_PARSE(app, argc, argv);
  if (!fs::exists(data + "/bsdiff-patch") && Shell(std::string(SORVA_BSPATCH_BENCH) + " --rounds 1 --data '" + data + "' > /dev/null") != 0) {
    std::fprintf(stderr, "no 64 MiB pair in %s\n", data.c_str());
    return 1;
  }
  for (const char* tool : {"curl", "openssl", "bspatch", "md5sum"})
    if (Shell(std::string("command -v ") + tool + " > /dev/null") != 0) {
      std::fprintf(stderr, "needs %s\n", tool);
      return 1;
    }

  SorvaHybrid::DataCipherKeys keys;
  for (size_t i = 0; i < keys.key.size(); ++i) keys.key[i] = static_cast<uint8_t>(i * 7 + 1);
  for (size_t i = 0; i < keys.iv.size(); ++i) keys.iv[i] = static_cast<uint8_t>(i * 13 + 5);
  SorvaHybrid::HybridDataCryptor::SetKeys(keys);

  Files f;
  f.dir = Testkit::MakeTempFolder("sorva-bench-startup");
  f.persistent = f.dir + "/persistent";
  f.package = f.dir + "/package";
  f.tools = f.dir + "/tools";
  for (auto& d : {f.persistent, f.package, f.tools}) fs::create_directories(d);
  f.oldStored = f.dir + "/old.stored";
  f.oldManifest = f.dir + "/old.manifest";
  std::string manifest, list, patchPath, patchStored;
  {
    const Bytes oldPlain = ReadAll(data + "/bsdiff-old"), newPlain = ReadAll(data + "/bsdiff-new");
    const Bytes patch = ReadAll(data + "/bsdiff-patch");
    const Bytes oldStored = DataCipher::Transform(true, oldPlain, keys).result;
    const Bytes newStored = DataCipher::Transform(true, newPlain, keys).result;
    const Bytes pStored = DataCipher::Transform(true, patch, keys).result;
    WriteAll(f.oldStored, oldStored);
    WriteAll(f.oldManifest, StoredManifest(oldPlain, oldStored, keys));
    fs::copy_file(f.oldStored, f.package + "/__svxh");
    fs::copy_file(f.oldManifest, f.package + "/__svxm");
    manifest = Text(StoredManifest(newPlain, newStored, keys));
    const std::string oldHash = MD5Helper::Bytes2MD5(oldStored);
    list = oldHash + "@-@" + std::to_string(oldStored.size()) + "@-@" + MD5Helper::Bytes2MD5(pStored) + "@-@" +
           std::to_string(pStored.size()) + "\n";
    patchPath = "/cdn/android/hid/patch/" + oldHash;
    patchStored = Text(pStored);
    f.newStoredHash = MD5Helper::Bytes2MD5(newStored);
    f.blobBytes = oldPlain.size();
  }
  std::printf("64 MiB blob, stored patch %.1f MiB, %d rounds of each side\n", patchStored.size() / 1048576.0, rounds);

  Platform::Application::SetPersistentDataPath(f.persistent);
  Platform::Application::SetStreamingAssetsPath(f.package);
  Platform::Application::SetInternetReachability(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
  Platform::PlayerPrefs::Reload();
  Platform::Resources::SetFolder(SORVA_SOURCE_DIR "/config/resources");
  Platform::Resources::Install("BridgeSettings", R"({"_identityKey": "Bench4Identity0K"})");
  SorvaHot::BridgeSettings::Unload();
  Platform::UIToolkit::RegisterComponents();
  Platform::Camera::RegisterComponent();
  SorvaHybrid::HybridUISetup::Install();
  HybridStart::RegisterComponent();

  Bench bench(f, Hex(keys.key.data(), keys.key.size()), Hex(keys.iv.data(), keys.iv.size()));
  bench.Serve(manifest, list, patchPath, patchStored);
  patchStored.clear();
  patchStored.shrink_to_fit();

  std::vector<double> walls, idles, tools, ratios, frames, cpuFrames, peaks, rises;
  std::vector<std::vector<std::pair<float, double>>> roadSteps;
  std::vector<std::vector<double>> toolSteps;
  bool ok = true;
  for (int i = 0; i < rounds; ++i) {
    Round r;
    double t;
    std::vector<double> each;
    if (i % 2 == 0) {
      r = bench.Ours();
      t = bench.Tools(&each);
    } else {
      t = bench.Tools(&each);
      r = bench.Ours();
    }
    roadSteps.push_back(r.steps);
    toolSteps.push_back(each);
    if (!r.ok || t <= 0) {
      std::fprintf(stderr, "round %d failed (launch %s, tools %s)\n", i, r.ok ? "ok" : "FAILED", t > 0 ? "ok" : "FAILED");
      ok = false;
      break;
    }
    std::printf("round %d: stage %.3f s (idle bound %.3f s), tools %.3f s, ratio %.3f, longest frame %.2f ms (CPU %.2f ms), "
                "peak %.0f MiB (before the launch %.0f MiB; highest seen at bar %.2f)\n",
                i, r.wall, r.idle, t, (r.wall - r.idle) / t, r.longestFrameMs, r.longestFrameCpuMs, r.peakMiB, r.baseMiB, r.peakAt);
    walls.push_back(r.wall);
    idles.push_back(r.idle);
    tools.push_back(t);
    ratios.push_back((r.wall - r.idle) / t);
    frames.push_back(r.longestFrameMs);
    cpuFrames.push_back(r.longestFrameCpuMs);
    peaks.push_back(r.peakMiB / (f.blobBytes / 1048576.0));
    rises.push_back((r.peakMiB - r.baseMiB) / (f.blobBytes / 1048576.0));
  }
  if (ok) {
    Stats("update stage wall", walls, "s");
    Stats("idle bound (per-frame polls)", idles, "s");
    Stats("tools' sum", tools, "s");
    Stats("(wall - idle) / tools (goal <= 1)", ratios, "");
    Stats("longest main-thread frame (goal <= 4)", frames, "ms");
    Stats("  the same frames' main-thread CPU", cpuFrames, "ms");
    Stats("peak RSS / blob (goal <= 4)", peaks, "x");
    Stats("peak RSS over the launch's start / blob", rises, "x");
  }
  if (ok && steps) {
    auto median = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
    };
    std::printf("steps of the road (median over the rounds, from the frame showing the bar value to the next):\n");
    for (size_t s = 0; s < roadSteps.front().size(); ++s) {
      std::vector<double> v;
      for (const auto& round : roadSteps)
        if (s < round.size() && round[s].first == roadSteps.front()[s].first) v.push_back(round[s].second);
      if (v.empty()) continue;
      std::printf("  %.2f %-34s %8.1f ms\n", roadSteps.front()[s].first, StepName(roadSteps.front()[s].first),
                  median(v) * 1000);
    }
    static const char* kTools[] = {"curl (m, list, patch)",  "openssl enc -d (m)",    "openssl enc -d (patch)",
                                   "openssl enc -d (old blob)", "bspatch",             "openssl enc (new blob)",
                                   "md5sum (patch, old, new)"};
    std::printf("steps of the tools (median over the rounds):\n");
    for (size_t s = 0; s < std::size(kTools); ++s) {
      std::vector<double> v;
      for (const auto& round : toolSteps)
        if (s < round.size()) v.push_back(round[s]);
      if (!v.empty()) std::printf("  %-39s %8.1f ms\n", kTools[s], median(v) * 1000);
    }
  }
  std::error_code ec;
  fs::remove_all(f.dir, ec);
  return ok ? 0 : 1;
}
