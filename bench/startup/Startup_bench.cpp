// Whole launches of the start scene over loopback, on the real clock, for
// both update roads and several blob sizes, raced in alternating rounds
// against the same work done by the reference tools one after another.
//
// Roads: "patch" (the patch list names a patch for the local blob: manifest,
// list, patch download, decrypt, local read, bspatch, re-encrypt, writes)
// and "full" (the list has no line for the local blob: manifest, list, the
// whole stored blob downloaded, writes). Sizes: the plain blob in MiB
// (--sizes, default 16, 64 and 256). Every launch runs in a process of its
// own (this program with --child), so its peak resident size is its own and
// no launch inherits another's heap; the servers and the inputs live in this
// parent process. The launch runs frames as the player does: Frame(), then
// sleep until the next period of --fps (default 30, the player's rate).
//
// Per road and size it prints min/median/max over the rounds of:
//  - the longest frame of the whole launch, wall and main-thread CPU
//    (goal <= 4 ms), with the bar value it was shown at;
//  - peak RSS of the launch process / plain blob size (goal <= 4);
//  - (update stage wall - idle bound) / the tools' sum (goal <= 1), and the
//    plain wall / tools. The stage runs from bar 0.20 to bar 0.90; the idle
//    bound is what the per-frame polls can cost after the awaited work has
//    finished, one frame period for each wait on the road. At 30 fps that
//    bound is most of a small blob's stage; --fps 1000 races with the frame
//    period out of the way (frame and memory figures are the player's at
//    its own rate).
// The tools: patch road curl (manifest, patch list, patch), openssl enc -d
// (manifest, patch, local blob), bspatch, openssl enc (new blob), md5sum
// (patch, local blob, new blob); full road curl (manifest, list, blob),
// openssl enc -d (manifest), md5sum (blob). Neither chain writes, syncs and
// renames the persistent pair as the launch does.
//
// Inputs are made once per size and cached under --data: old data from the
// machine's libraries and programs, the new data as the next build (address
// fix-ups, scattered edits, fresh and removed stretches) and the BSDIFF40
// patch between them, written from that edit list with bzip2 (bspatch
// checks it every tools round).
#include <bzlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "base/MD5Helper.h"
#include "base/RuntimeData.h"
#include "bench/BenchOptions.h"
#include "bridge/BridgeSettings.h"
#include "hotupdate/BinarySerializer.h"
#include "hotupdate/DataCipher.h"
#include "hotupdate/HybridDataCryptor.h"
#include "hotupdate/HybridManifest.h"
#include "netprobe/SSOTesterHttpWebRequest.h"
#include "platform/engine/Application.h"
#include "platform/engine/HugePages.h"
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
using SorvaBench::SpreadOf;
using SorvaHot::MD5Helper;
using SorvaHybrid::DataCipher;
using SorvaHybrid::HybridStart;

namespace {

// Waits on each road when nothing fails, each resumed by a per-frame poll.
// Patch road: 12 operators (each a pool task or request, most with a hash
// task), two local reads with their checks, two renames. Full road: the
// manifest, list and blob reads with their checks, two writes, two renames.
constexpr int kPatchRoadWaits = 30;
constexpr int kFullRoadWaits = 14;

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
double StatusMiB(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field))) / 1024.0;
  return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

SorvaHybrid::DataCipherKeys BenchKeys() {
  SorvaHybrid::DataCipherKeys keys;
  for (size_t i = 0; i < keys.key.size(); ++i) keys.key[i] = static_cast<uint8_t>(i * 7 + 1);
  for (size_t i = 0; i < keys.iv.size(); ++i) keys.iv[i] = static_cast<uint8_t>(i * 13 + 5);
  return keys;
}

// ---- Inputs -----------------------------------------------------------------

// Old data: the machine's own libraries and programs back to back (code,
// tables, strings, as a build's blob holds them), random bytes past them.
Bytes MakeOld(size_t size) {
  Bytes out;
  out.reserve(size);
  for (const char* dir : {"/usr/lib/x86_64-linux-gnu", "/usr/bin"}) {
    std::set<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file() && !e.is_symlink()) files.insert(e.path());
    for (auto f = files.begin(); f != files.end() && out.size() < size; ++f) {
      const Bytes b = ReadAll(f->string());
      out.insert(out.end(), b.begin(), b.begin() + static_cast<long>(std::min(b.size(), size - out.size())));
    }
  }
  std::mt19937 rng(1);
  while (out.size() < size) out.push_back(static_cast<uint8_t>(rng()));
  return out;
}

void PutOff(Bytes& out, int64_t v) {
  uint64_t m = static_cast<uint64_t>(v < 0 ? -v : v);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(m >> (8 * i)));
  if (v < 0) out.back() |= 0x80;
}

Bytes Bzip2(const Bytes& in) {
  unsigned int n = static_cast<unsigned int>(in.size() + in.size() / 100 + 600);
  Bytes out(n);
  if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &n,
                               const_cast<char*>(reinterpret_cast<const char*>(in.data())),
                               static_cast<unsigned int>(in.size()), 9, 0, 0) != BZ_OK)
    std::exit(1);
  out.resize(n);
  return out;
}

// The next build of `old` and the BSDIFF40 patch from one to the other, made
// from the same edit list: stretches copied with address fix-ups (a quarter
// of every 4 MiB) and scattered byte edits, each followed by a fresh stretch
// and a skipped (removed) one. About 40 fresh stretches per 64 MiB.
void MakeNewAndPatch(const Bytes& old, Bytes& neu, Bytes& patch) {
  std::mt19937_64 rng(old.size());
  const size_t stretches = std::max<size_t>(10, old.size() / (64u << 20) * 40);
  const size_t segment = old.size() / stretches;
  Bytes ctrl, diff, extra;
  neu.clear();
  neu.reserve(old.size() + (1u << 20));
  size_t at = 0;
  while (at < old.size()) {
    const size_t x = std::min(old.size() - at, segment / 2 + rng() % segment);
    for (size_t i = 0; i < x; ++i) {
      const size_t p = at + i;
      uint8_t d = 0;
      if (p % (4u << 20) < (1u << 20) && p % 32 == 0) d = 8;
      if (p % 13331 == 7) d = static_cast<uint8_t>(rng() | 1);
      diff.push_back(d);
      neu.push_back(static_cast<uint8_t>(old[p] + d));
    }
    at += x;
    const size_t y = at < old.size() ? 8192 + rng() % 65536 : 0;
    for (size_t i = 0; i < y; ++i) {
      extra.push_back(static_cast<uint8_t>(rng()));
      neu.push_back(extra.back());
    }
    const size_t z = at < old.size() ? std::min(old.size() - at, 4096 + rng() % 60000) : 0;
    at += z;
    PutOff(ctrl, static_cast<int64_t>(x));
    PutOff(ctrl, static_cast<int64_t>(y));
    PutOff(ctrl, static_cast<int64_t>(z));
  }
  const Bytes c = Bzip2(ctrl), d = Bzip2(diff), e = Bzip2(extra);
  patch.assign({'B', 'S', 'D', 'I', 'F', 'F', '4', '0'});
  PutOff(patch, static_cast<int64_t>(c.size()));
  PutOff(patch, static_cast<int64_t>(d.size()));
  PutOff(patch, static_cast<int64_t>(neu.size()));
  for (const Bytes* b : {&c, &d, &e}) patch.insert(patch.end(), b->begin(), b->end());
}

// Stored manifest of a blob with no items (the bench loads no code).
Bytes StoredManifest(const Bytes& plain, const Bytes& stored, const SorvaHybrid::DataCipherKeys& keys) {
  SorvaHybrid::HybridManifest m(static_cast<int32_t>(plain.size()), MD5Helper::Bytes2MD5(plain),
                                static_cast<int32_t>(stored.size()), MD5Helper::Bytes2MD5(stored), 1,
                                std::vector<std::optional<SorvaHybrid::HybridManifestItem>>{},
                                std::vector<std::optional<SorvaHybrid::HybridManifestItem>>{});
  return DataCipher::Transform(true, *ChangeList::BinarySerializer::ConvertToBytes(m), keys).result;
}

// The files of one size, in its own folder: old.stored and old.manifest
// (the local pair), new.manifest, new.stored, patch.stored, the two patch
// lists, and info.json (hashes and sizes).
struct SizeInputs {
  std::string dir;
  int mib = 0;
  std::string oldStoredHash, newStoredHash;
  double patchMiB = 0;
};

SizeInputs MakeInputs(const std::string& data, int mib) {
  SizeInputs in;
  in.mib = mib;
  in.dir = data + "/startup-" + std::to_string(mib) + "MiB";
  const std::string info = in.dir + "/info.json";
  if (!fs::exists(info)) {
    std::fprintf(stderr, "making the %d MiB inputs (once; cached in %s)\n", mib, in.dir.c_str());
    fs::create_directories(in.dir);
    const auto keys = BenchKeys();
    Bytes neu, patch;
    nlohmann::json j;
    {
      const Bytes old = MakeOld(static_cast<size_t>(mib) << 20);
      MakeNewAndPatch(old, neu, patch);
      const Bytes oldStored = DataCipher::Transform(true, old, keys).result;
      WriteAll(in.dir + "/old.stored", oldStored);
      WriteAll(in.dir + "/old.manifest", StoredManifest(old, oldStored, keys));
      j["oldStoredHash"] = MD5Helper::Bytes2MD5(oldStored);
      j["oldStoredSize"] = oldStored.size();
    }
    const Bytes newStored = DataCipher::Transform(true, neu, keys).result;
    WriteAll(in.dir + "/new.stored", newStored);
    WriteAll(in.dir + "/new.manifest", StoredManifest(neu, newStored, keys));
    const Bytes patchStored = DataCipher::Transform(true, patch, keys).result;
    WriteAll(in.dir + "/patch.stored", patchStored);
    j["newStoredHash"] = MD5Helper::Bytes2MD5(newStored);
    j["patchMiB"] = patchStored.size() / 1048576.0;
    const std::string line = j["oldStoredHash"].get<std::string>() + "@-@" +
                             std::to_string(j["oldStoredSize"].get<size_t>()) + "@-@" +
                             MD5Helper::Bytes2MD5(patchStored) + "@-@" + std::to_string(patchStored.size()) + "\n";
    WriteAll(in.dir + "/list-patch", Bytes(line.begin(), line.end()));
    // A line for another version only: the full download.
    const std::string other = std::string(32, '0') + "@-@16@-@" + std::string(32, '1') + "@-@16\n";
    WriteAll(in.dir + "/list-full", Bytes(other.begin(), other.end()));
    std::ofstream(info + ".part") << j.dump();
    fs::rename(info + ".part", info);
  }
  std::ifstream f(info);
  const auto j = nlohmann::json::parse(f);
  in.oldStoredHash = j["oldStoredHash"];
  in.newStoredHash = j["newStoredHash"];
  in.patchMiB = j["patchMiB"];
  return in;
}

// ---- One launch (the child process) -----------------------------------------

struct ChildArgs {
  std::string road, dir, sso;
  double fps = 30;
  bool steps = false;
  bool allocatorDefault = false;
};

int Child(const ChildArgs& a) {
  const bool patchRoad = a.road == "patch";
  SorvaHybrid::HybridDataCryptor::SetKeys(BenchKeys());
  const std::string work = Testkit::MakeTempFolder("sorva-bench-launch");
  const std::string persistent = work + "/persistent", package = work + "/package";
  fs::create_directories(persistent);
  fs::create_directories(package);
  fs::copy_file(a.dir + "/old.stored", persistent + "/hid_cld");
  fs::copy_file(a.dir + "/old.manifest", persistent + "/hid_cli");
  fs::copy_file(a.dir + "/old.stored", package + "/__svxh");
  fs::copy_file(a.dir + "/old.manifest", package + "/__svxm");
  const std::string newStoredHash = nlohmann::json::parse(std::ifstream(a.dir + "/info.json"))["newStoredHash"];

  Platform::Application::SetPersistentDataPath(persistent);
  Platform::Application::SetStreamingAssetsPath(package);
  Platform::Application::SetInternetReachability(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
  Platform::PlayerPrefs::Reload();
  Platform::Resources::SetFolder(SORVA_SOURCE_DIR "/config/resources");
  Platform::Resources::Install("BridgeSettings", R"({"_identityKey": "Bench4Identity0K"})");
  SorvaHot::BridgeSettings::Unload();
  nlohmann::json rd = {{"_hybridID", "hid"}, {"_channel", "bench"}, {"_version", "1"}, {"_serverSSOUrls", {a.sso}}};
  Platform::Resources::Install("RuntimeData", rd.dump());
  SorvaBuild::RuntimeData::Unload();
  Platform::UIToolkit::RegisterComponents();
  Platform::Camera::RegisterComponent();
  SorvaHybrid::HybridUISetup::Install();
  HybridStart::RegisterComponent();

  Platform::Player player{std::make_unique<Platform::RealClock>()};
  Platform::ThreadPool::WaitIdle();
  ResetPeak();
  const double base = StatusMiB("VmRSS:");
  auto root = Platform::TemplateLoader::Instantiate(SorvaHybrid::HybridStartSceneJson());
  Platform::Handle<HybridStart> driver(root->FindChild("HybridStart")->GetComponent<HybridStart>());

  double longest = 0, longestCpu = 0, peakSeen = 0;
  float longestAt = 0, peakAt = 0, shown = 0;
  int stageFrames = 0;
  Clock::time_point begin{}, end{}, lastStep{};
  std::vector<std::pair<float, double>> steps;
  const auto period = std::chrono::duration<double>(1.0 / a.fps);
  const auto limit = Clock::now() + std::chrono::minutes(10);
  // The player's loop (Player::Run), with each frame timed.
  while (!HybridStart::_loadFinished && Clock::now() < limit) {
    const auto frameBegin = Clock::now();
    const double cpu0 = ThreadCpuMs();
    player.Frame();
    const double cpu = ThreadCpuMs() - cpu0;
    const auto frameEnd = Clock::now();
    const auto& p = driver->ProgressHistory();
    const float bar = p.empty() ? 0 : p.back();
    const double ms = Seconds(frameBegin, frameEnd) * 1000;
    if (ms > 4) std::printf("  frame of %.1f ms (%.1f ms on the CPU) at bar %.2f\n", ms, cpu, bar);
    if (ms > longest) {
      longest = ms;
      longestAt = bar;
    }
    longestCpu = std::max(longestCpu, cpu);
    if (const double rss = StatusMiB("VmRSS:"); rss > peakSeen) {
      peakSeen = rss;
      peakAt = bar;
    }
    if (bar >= 0.20f && begin == Clock::time_point{}) begin = lastStep = frameEnd;
    if (begin != Clock::time_point{} && end == Clock::time_point{}) {
      ++stageFrames;
      if (bar != shown) {
        if (shown >= 0.20f) steps.emplace_back(shown, Seconds(lastStep, frameEnd));
        shown = bar;
        lastStep = frameEnd;
      }
      if (bar >= 0.90f) end = frameEnd;
    }
    std::this_thread::sleep_until(frameBegin + period);
  }
  const double peak = StatusMiB("VmHWM:");
  const bool ok = HybridStart::_loadFinished && MD5Helper::File2MD5(persistent + "/hid_cld") == newStoredHash;
  const double wall = Seconds(begin, end);
  const int waits = patchRoad ? kPatchRoadWaits : kFullRoadWaits;
  const double idle = stageFrames > 0 ? waits * wall / stageFrames : 0;
  if (a.steps)
    for (const auto& [bar, s] : steps) std::printf("  step from bar %.2f: %.1f ms\n", bar, s * 1000);
  nlohmann::json r = {{"ok", ok},     {"wall", wall},         {"idle", idle},       {"frame", longest},
                      {"frameCpu", longestCpu}, {"frameAt", longestAt}, {"peak", peak}, {"base", base},
                      {"peakAt", peakAt}};
  std::printf("result %s\n", r.dump().c_str());
  std::fflush(stdout);
  std::error_code ec;
  fs::remove_all(work, ec);
  // The launch is over; the process ends without tearing the scene down.
  std::_Exit(ok ? 0 : 1);
}

// ---- The race (the parent) ---------------------------------------------------

struct Launch {
  bool ok = false;
  double wall = 0, idle = 0, frame = 0, frameCpu = 0, frameAt = 0, peak = 0, base = 0, peakAt = 0;
};

// Runs one launch; its stderr (the engine's console) goes to `errors`,
// shown when the launch fails.
Launch RunChild(const std::string& command, const std::string& errors) {
  Launch l;
  FILE* p = popen((command + " 2> '" + errors + "'").c_str(), "r");
  if (!p) return l;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, p)) {
    std::string line(buf);
    if (line.rfind("result ", 0) == 0) {
      auto j = nlohmann::json::parse(line.substr(7), nullptr, false);
      if (!j.is_object()) continue;
      l.ok = j["ok"];
      l.wall = j["wall"];
      l.idle = j["idle"];
      l.frame = j["frame"];
      l.frameCpu = j["frameCpu"];
      l.frameAt = j["frameAt"];
      l.peak = j["peak"];
      l.base = j["base"];
      l.peakAt = j["peakAt"];
    } else if (line.rfind("  ", 0) == 0) {  // the launch's own report lines
      std::fputs(line.c_str(), stdout);
    }
  }
  if (pclose(p) != 0) l.ok = false;
  if (!l.ok) Shell("tail -n 20 '" + errors + "' >&2");
  return l;
}

// The routes of one road and size: /sso/<key>/... answers with the content
// root /cdn/<key>, which serves that road's files.
std::string Serve(Testkit::LoopbackServer& sso, Testkit::LoopbackServer& cdn, const SizeInputs& in,
                  const std::string& road) {
  const std::string key = std::to_string(in.mib) + "-" + road;
  const std::string s = "/sso/" + key, c = "/cdn/" + key;
  sso.Route(s + "/ssoGetIP", {200, R"({"succ":true,"ip":"127.0.0.1"})", "application/json"});
  sso.Route(s + "/ssoCBundleError", {200, "{}"});
  nlohmann::json reply = {{"succ", true}, {"bd_url_list", {cdn.Url(c)}}};
  sso.Route(s + "/ssoGetCBundleUrl", {200, reply.dump(), "application/json"});
  cdn.Route(c + "/android/hid/m", {200, Text(ReadAll(in.dir + "/new.manifest"))});
  cdn.Route(c + "/android/hid/patch/__list", {200, Text(ReadAll(in.dir + "/list-" + road))});
  if (road == "patch")
    cdn.Route(c + "/android/hid/patch/" + in.oldStoredHash, {200, Text(ReadAll(in.dir + "/patch.stored"))});
  else
    cdn.Route(c + "/android/hid/h", {200, Text(ReadAll(in.dir + "/new.stored"))});
  return sso.Url(s + "/");
}

// The same work by the tools, one after another; -1 when one fails.
double Tools(const Testkit::LoopbackServer& cdn, const SizeInputs& in, const std::string& road,
             const std::string& work) {
  const auto keys = BenchKeys();
  const std::string k = " -K " + Hex(keys.key.data(), keys.key.size()) + " -iv " + Hex(keys.iv.data(), keys.iv.size());
  const std::string c = "/cdn/" + std::to_string(in.mib) + "-" + road + "/android/hid";
  const std::string t = work;
  std::vector<std::string> cmds;
  std::string result;
  if (road == "patch") {
    cmds = {
        "curl -sf -o " + t + "/m " + cdn.Url(c + "/m") + " -o " + t + "/list " + cdn.Url(c + "/patch/__list") +
            " -o " + t + "/patch " + cdn.Url(c + "/patch/" + in.oldStoredHash),
        "openssl enc -d -aes-256-cbc" + k + " -in " + t + "/m -out " + t + "/m.plain",
        "openssl enc -d -aes-256-cbc" + k + " -in " + t + "/patch -out " + t + "/patch.plain",
        "openssl enc -d -aes-256-cbc" + k + " -in " + in.dir + "/old.stored -out " + t + "/old.plain",
        "bspatch " + t + "/old.plain " + t + "/new.plain " + t + "/patch.plain",
        "openssl enc -aes-256-cbc" + k + " -in " + t + "/new.plain -out " + t + "/new.stored",
        "md5sum " + t + "/patch " + in.dir + "/old.stored " + t + "/new.stored > /dev/null",
    };
  } else {
    cmds = {
        "curl -sf -o " + t + "/m " + cdn.Url(c + "/m") + " -o " + t + "/list " + cdn.Url(c + "/patch/__list") +
            " -o " + t + "/new.stored " + cdn.Url(c + "/h"),
        "openssl enc -d -aes-256-cbc" + k + " -in " + t + "/m -out " + t + "/m.plain",
        "md5sum " + t + "/new.stored > /dev/null",
    };
  }
  const auto a = Clock::now();
  for (const auto& cmd : cmds)
    if (Shell(cmd) != 0) {
      std::fprintf(stderr, "failed: %s\n", cmd.c_str());
      return -1;
    }
  const double s = Seconds(a, Clock::now());
  const bool same = MD5Helper::File2MD5(t + "/new.stored") == in.newStoredHash;
  for (const auto& e : fs::directory_iterator(t)) fs::remove(e.path());
  return same ? s : -1;
}

void Print(const char* what, const std::vector<double>& v, const char* unit) {
  const auto s = SpreadOf(v);
  std::printf("    %-44s min %8.3f  median %8.3f  max %8.3f %s\n", what, s.min, s.median, s.max, unit);
}

}  // namespace

int main(int argc, char** argv) {
  // As the player has it, first thing (a launch asked to compare with
  // glibc's defaults skips it).
  if (std::find(argv + 1, argv + argc, std::string("--child-allocator-default")) == argv + argc)
    Platform::SetUpProcessMemory();
  SorvaBench::BenchOptions options(
      "Whole launches on the patch and the full-download road at several blob sizes, each in a process of its own at "
      "the player's frame rate, against curl + openssl + bspatch + md5sum",
      3, SORVA_STARTUP_BENCH_CACHE);
  auto& app = options.App();
  std::vector<int> sizes = {16, 64, 256};
  std::vector<std::string> roads = {"patch", "full"};
  bool steps = false;
  ChildArgs child;
  bool isChild = false;
  app.add_option("--sizes", sizes, "plain blob sizes in MiB (e.g. --sizes 16,64)")
      ->delimiter(',')
      ->check(CLI::Range(1, 1024))
      ->capture_default_str();
  app.add_option("--roads", roads, "update roads to race (e.g. --roads full)")
      ->delimiter(',')
      ->check(CLI::IsMember({"patch", "full"}))
      ->capture_default_str();
  app.add_option("--fps", child.fps, "frames per second of the launches (default: the player's)")
      ->check(CLI::Range(1.0, 1000.0))
      ->capture_default_str();
  bool allocatorDefault = false;
  app.add_flag("--allocator-default", allocatorDefault,
               "launch with glibc's default allocator settings instead of the player's (to compare)");
  app.add_flag("--steps", steps, "also print each launch's time from one bar value to the next");
  // One launch, run by the race in a process of its own.
  app.add_flag("--child", isChild)->group("");
  app.add_flag("--child-allocator-default", child.allocatorDefault)->group("");
  app.add_option("--child-road", child.road)->group("");
  app.add_option("--child-dir", child.dir)->group("");
  app.add_option("--child-sso", child.sso)->group("");
  if (auto exit = options.Parse(argc, argv)) return *exit;
  if (isChild) {
    child.steps = steps;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return Child(child);
  }
  for (const char* tool : {"curl", "openssl", "bspatch", "md5sum"})
    if (Shell(std::string("command -v ") + tool + " > /dev/null") != 0) {
      std::fprintf(stderr, "needs %s\n", tool);
      return 1;
    }

  Testkit::LoopbackServer sso, cdn;
  const std::string self = fs::canonical("/proc/self/exe").string();
  const std::string tools = Testkit::MakeTempFolder("sorva-bench-tools");
  const std::string errors = tools + ".launch-stderr";
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each round's line as it comes
  bool ok = true;
  struct Figures {
    std::vector<double> frame, frameCpu, peak, ratio, raw;
  };
  std::vector<std::pair<std::string, Figures>> figures;  // in the order raced
  std::printf("%d rounds per road and size, %.0f fps, sides alternating\n", options.rounds, child.fps);
  for (int mib : sizes) {
    const SizeInputs in = MakeInputs(options.data, mib);
    for (const auto& road : roads) {
      const std::string ssoUrl = Serve(sso, cdn, in, road);
      const std::string command = self + " --child --child-road " + road + " --child-dir '" + in.dir +
                                  "' --child-sso '" + ssoUrl + "' --fps " + std::to_string(child.fps) +
                                  (steps ? " --steps" : "") + (allocatorDefault ? " --child-allocator-default" : "");
      if (road == "patch")
        std::printf("patch road, %d MiB blob, stored patch %.1f MiB:\n", mib, in.patchMiB);
      else
        std::printf("full road, %d MiB blob:\n", mib);
      figures.emplace_back(road + " road, " + std::to_string(mib) + " MiB", Figures{});
      auto& f = figures.back().second;
      for (int i = 0; i < options.rounds && ok; ++i) {
        Launch l;
        double t;
        if (i % 2 == 0) {
          l = RunChild(command, errors);
          t = Tools(cdn, in, road, tools);
        } else {
          t = Tools(cdn, in, road, tools);
          l = RunChild(command, errors);
        }
        if (!l.ok || t <= 0) {
          std::fprintf(stderr, "round %d failed (launch %s, tools %s)\n", i + 1, l.ok ? "ok" : "FAILED",
                       t > 0 ? "ok" : "FAILED");
          ok = false;
          break;
        }
        const double ratio = (l.wall - l.idle) / t;
        std::printf("  round %d: stage %.3f s (idle bound %.3f s), tools %.3f s, ratio %.3f (raw %.3f); longest "
                    "frame %.2f ms (CPU %.2f ms) at bar %.2f; peak %.0f MiB = %.2f x blob (%.0f MiB before the "
                    "launch; highest seen at bar %.2f)\n",
                    i + 1, l.wall, l.idle, t, ratio, l.wall / t, l.frame, l.frameCpu, l.frameAt, l.peak, l.peak / mib,
                    l.base, l.peakAt);
        f.raw.push_back(l.wall / t);
        f.frame.push_back(l.frame);
        f.frameCpu.push_back(l.frameCpu);
        f.peak.push_back(l.peak / mib);
        f.ratio.push_back(ratio);
      }
    }
  }
  if (ok) {
    std::printf("summary (min / median / max over the rounds):\n");
    for (const auto& [what, f] : figures) {
      std::printf("  %s:\n", what.c_str());
      Print("longest frame of the launch (goal <= 4)", f.frame, "ms");
      Print("  most main-thread CPU in one frame", f.frameCpu, "ms");
      Print("peak RSS / blob (goal <= 4)", f.peak, "x");
      Print("(stage wall - idle bound) / tools (goal <= 1)", f.ratio, "");
      Print("  stage wall / tools", f.raw, "");
    }
  }
  std::error_code ec;
  fs::remove_all(tools, ec);
  fs::remove(errors, ec);
  return ok ? 0 : 1;
}
