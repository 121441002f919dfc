// BSDiffPatch::Apply against bspatch, both as whole processes (this program
// with --apply-once for ours): each reads the old data and the patch from
// files and writes the new file. Three 64 MiB pairs: this bench's own
// (address fix-ups, scattered edits, inserted and removed stretches) and the
// two of the shared pair maker (small edits: a patch that is almost all diff
// block; a realistic release: ~12 % new content, an extra block of ~3 MiB).
// Rounds alternate which side goes first. Prints per pair min/median/max of
// ours/bspatch in wall time and in peak resident memory (lower is better)
// and checks that both wrote the same bytes.
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>

#include "bench/BenchOptions.h"
#include "bench/hotupdate/BenchSupport.h"
#include "hotupdate/BSDiffPatch.h"

using namespace SorvaBench;

namespace {

// Old data: real shared libraries back to back (code, tables, strings), so
// that the diff and extra blocks look like those of two builds of a program.
Bytes MakeOld(size_t size) {
  Bytes out;
  out.reserve(size);
  std::vector<std::filesystem::path> libs;
  for (const auto& e : std::filesystem::directory_iterator("/usr/lib/x86_64-linux-gnu"))
    if (e.is_regular_file() && e.path().string().find(".so") != std::string::npos) libs.push_back(e.path());
  std::sort(libs.begin(), libs.end());
  for (const auto& p : libs) {
    if (out.size() >= size) break;
    Bytes b = ReadFile(p.string());
    out.insert(out.end(), b.begin(), b.begin() + static_cast<long>(std::min(b.size(), size - out.size())));
  }
  std::mt19937 rng(1);
  while (out.size() < size) out.push_back(static_cast<uint8_t>(rng()));
  return out;
}

// New data: the next "build": address fix-ups through whole regions,
// scattered edits, inserted and removed stretches.
Bytes MakeNew(const Bytes& old) {
  std::mt19937 rng(2);
  Bytes out = old;
  for (size_t region = 0; region < out.size(); region += 4 << 20)
    for (size_t i = region; i < std::min(out.size(), region + (1 << 20)); i += 32) out[i] = static_cast<uint8_t>(out[i] + 8);
  for (int k = 0; k < 5000; ++k) out[rng() % out.size()] = static_cast<uint8_t>(rng());
  for (int k = 0; k < 40; ++k) {
    size_t at = rng() % out.size();
    Bytes fresh(8192 + rng() % 65536);
    for (auto& b : fresh) b = static_cast<uint8_t>(rng());
    out.insert(out.begin() + static_cast<long>(at), fresh.begin(), fresh.end());
    size_t cut = rng() % (out.size() - 70000);
    out.erase(out.begin() + static_cast<long>(cut), out.begin() + static_cast<long>(cut + 4096 + rng() % 60000));
  }
  return out;
}

// Our side of one round, as its own process: old file, new file, patch
// file. The inputs are read into uninitialised memory, as bspatch does.
std::pair<std::unique_ptr<uint8_t[]>, size_t> ReadRaw(const std::string& path) {
  std::error_code ec;
  const size_t size = static_cast<size_t>(std::filesystem::file_size(path, ec));
  if (ec) return {nullptr, 0};
  std::unique_ptr<uint8_t[]> data(new uint8_t[std::max<size_t>(size, 1)]);
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {nullptr, 0};
  const size_t got = std::fread(data.get(), 1, size, f);
  std::fclose(f);
  return {std::move(data), got};
}

int ApplyOnce(const std::string& oldPath, const std::string& newPath, const std::string& patchPath) {
  auto [oldData, oldSize] = ReadRaw(oldPath);
  auto [patch, patchSize] = ReadRaw(patchPath);
  if (!oldData || !patch) return 1;
  Bytes out;
  SorvaHot::BSDiffPatch::Apply({oldData.get(), oldSize}, {patch.get(), patchSize}, out);
  WriteFile(newPath, out.data(), out.size());
  return 0;
}

struct Outcome {
  double seconds = 0;
  double peakMiB = 0;
};

// Runs argv as a process of its own; its wall time and peak resident memory.
Outcome RunProcess(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  // fork, not posix_spawn: a child that shares this process's memory until
  // it execs inherits this process's peak as its own.
  const pid_t pid = fork();
  if (pid < 0) {
    std::fprintf(stderr, "cannot fork\n");
    std::exit(1);
  }
  if (pid == 0) {
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", args[0].c_str());
    std::exit(1);
  }
  Outcome o;
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  o.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return o;
}

struct Pair {
  std::string name, oldPath, newPath, patchPath;
  double goal;  // time ratio
};

// Makes the pair maker's two pairs and their patches in `dir` once.
bool MakeScriptPairs(const std::string& script, const std::string& dir) {
  if (std::filesystem::exists(dir + "/p2.bsdiff")) return true;
  if (!std::filesystem::exists(script)) {
    std::fprintf(stderr, "pair maker %s not found: its pairs are left out\n", script.c_str());
    return false;
  }
  std::cerr << "making the pair maker's pairs and their bsdiff patches (once; cached in " << dir << ")\n";
  std::filesystem::create_directories(dir);
  return Shell("python3 " + script + " " + dir) == 0 &&
         Shell("bsdiff " + dir + "/old.bin " + dir + "/new.bin " + dir + "/p.bsdiff") == 0 &&
         Shell("bsdiff " + dir + "/old.bin " + dir + "/new2.bin " + dir + "/p2.bsdiff.part") == 0 &&
         Shell("mv " + dir + "/p2.bsdiff.part " + dir + "/p2.bsdiff") == 0;
}

bool MakeOwnPair(const std::string& dir) {
  const std::string oldPath = dir + "/bsdiff-old", newPath = dir + "/bsdiff-new", patchPath = dir + "/bsdiff-patch";
  if (std::filesystem::exists(patchPath)) return true;
  std::cerr << "making the 64 MiB pair and its bsdiff patch (once; cached in " << dir << ")\n";
  Bytes oldData = MakeOld(64u << 20);
  Bytes newData = MakeNew(oldData);
  WriteFile(oldPath, oldData.data(), oldData.size());
  WriteFile(newPath, newData.data(), newData.size());
  if (Shell("bsdiff " + oldPath + " " + newPath + " " + patchPath + ".part") != 0) return false;
  std::filesystem::rename(patchPath + ".part", patchPath);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--apply-once") return ApplyOnce(argv[2], argv[3], argv[4]);
  BenchOptions options("BSDiffPatch::Apply against bspatch on 64 MiB pairs, both as processes", 9, SORVA_BENCH_CACHE);
  std::string script = SORVA_BENCH_PAIR_MAKER;
  std::vector<std::string> only;
  options.App().add_option("--pair-maker", script, "the shared pair maker (python script)")->capture_default_str();
  options.App()
      .add_option("--pairs", only, "pairs to race: own, small-edit, realistic (default: all)")
      ->check(CLI::IsMember({"own", "small-edit", "realistic"}));
  if (auto exit = options.Parse(argc, argv)) return *exit;
  const std::string dir = options.data;
  auto wanted = [&](const std::string& name) {
    return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
  };

  std::vector<Pair> pairs;
  if (wanted("own")) {
    if (!MakeOwnPair(dir)) return 1;
    pairs.push_back({"own (fix-ups, edits, inserts)", dir + "/bsdiff-old", dir + "/bsdiff-new", dir + "/bsdiff-patch", 0.7});
  }
  const std::string shared = dir + "/pair-maker";
  if ((wanted("small-edit") || wanted("realistic")) && MakeScriptPairs(script, shared)) {
    if (wanted("small-edit"))
      pairs.push_back({"small-edit", shared + "/old.bin", shared + "/new.bin", shared + "/p.bsdiff", 0.7});
    if (wanted("realistic"))
      pairs.push_back({"realistic", shared + "/old.bin", shared + "/new2.bin", shared + "/p2.bsdiff", 0.45});
  }

  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  const std::string refOut = dir + "/bsdiff-out-ref", ourOut = dir + "/bsdiff-out-ours";
  bool allSame = true, allMet = true;
  for (const Pair& pair : pairs) {
    const std::vector<std::string> ref = {"bspatch", pair.oldPath, refOut, pair.patchPath};
    const std::vector<std::string> ours = {self, "--apply-once", pair.oldPath, ourOut, pair.patchPath};
    std::vector<double> timeRatios, memRatios, ourTimes, refTimes, ourPeaks, refPeaks;
    bool same = true;
    for (int i = 0; i < options.rounds; ++i) {
      Outcome r, o;
      if (i % 2 == 0) {
        r = RunProcess(ref);
        o = RunProcess(ours);
      } else {
        o = RunProcess(ours);
        r = RunProcess(ref);
      }
      same = same && ReadFile(refOut) == ReadFile(ourOut) && ReadFile(refOut) == ReadFile(pair.newPath);
      timeRatios.push_back(o.seconds / r.seconds);
      memRatios.push_back(o.peakMiB / r.peakMiB);
      ourTimes.push_back(o.seconds);
      refTimes.push_back(r.seconds);
      ourPeaks.push_back(o.peakMiB);
      refPeaks.push_back(r.peakMiB);
    }
    const Spread t = SpreadOf(timeRatios), m = SpreadOf(memRatios);
    const Spread ot = SpreadOf(ourTimes), rt = SpreadOf(refTimes), op = SpreadOf(ourPeaks), rp = SpreadOf(refPeaks);
    std::printf("%s: patch %zu bytes, %d alternating rounds, process against process\n", pair.name.c_str(),
                static_cast<size_t>(std::filesystem::file_size(pair.patchPath)), options.rounds);
    std::printf("  time: median ours %.3f s, bspatch %.3f s; ratio min %.3f median %.3f max %.3f (goal: median <= %.2f)%s\n",
                ot.median, rt.median, t.min, t.median, t.max, pair.goal, t.median <= pair.goal ? "" : "  MISSED");
    std::printf("  peak memory: median ours %.1f MiB, bspatch %.1f MiB; ratio min %.4f median %.4f max %.4f "
                "(goal: <= 1)%s%s\n",
                op.median, rp.median, m.min, m.median, m.max, m.median <= 1.0 ? "" : "  MISSED",
                same ? "" : "  OUTPUT DIFFERS");
    allSame = allSame && same;
    allMet = allMet && t.median <= pair.goal && m.median <= 1.0;
  }
  if (!allMet) std::printf("some goal missed\n");
  return allSame ? 0 : 2;
}
