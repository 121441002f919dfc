// BSDiffPatch::Apply against bspatch on a 64 MiB old/new pair with a bsdiff
// patch that is almost all diff block (small edits). Both sides run as
// processes (this program with --apply-once for ours), read old data and
// patch from files and write the new file; rounds alternate which side goes
// first. Prints min/median/max of ours/bspatch per round (lower is better).
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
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

// Our side of one round, as its own process: old file, new file, patch file.
int ApplyOnce(const std::string& oldPath, const std::string& newPath, const std::string& patchPath) {
  Bytes oldData = ReadFile(oldPath);
  Bytes patch = ReadFile(patchPath);
  Bytes out;
  SorvaHot::BSDiffPatch::Apply(oldData, patch, out);
  WriteFile(newPath, out.data(), out.size());
  return 0;
}

double SecondsOf(const std::string& command) {
  auto a = std::chrono::steady_clock::now();
  if (Shell(command) != 0) std::exit(1);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--apply-once") return ApplyOnce(argv[2], argv[3], argv[4]);
  BenchOptions options("BSDiffPatch::Apply against bspatch, 64 MiB, both as processes", 5, SORVA_BENCH_CACHE);
  if (auto exit = options.Parse(argc, argv)) return *exit;
  const int runs = options.rounds;
  std::string dir = options.data;
  std::string oldPath = dir + "/bsdiff-old", newPath = dir + "/bsdiff-new", patchPath = dir + "/bsdiff-patch";
  if (!std::filesystem::exists(patchPath)) {
    std::cerr << "making the 64 MiB pair and its bsdiff patch (once; cached in " << dir << ")\n";
    Bytes oldData = MakeOld(64u << 20);
    Bytes newData = MakeNew(oldData);
    WriteFile(oldPath, oldData.data(), oldData.size());
    WriteFile(newPath, newData.data(), newData.size());
    if (Shell("bsdiff " + oldPath + " " + newPath + " " + patchPath + ".part") != 0) return 1;
    std::filesystem::rename(patchPath + ".part", patchPath);
  }
  std::string refOut = dir + "/bsdiff-out-ref", ourOut = dir + "/bsdiff-out-ours";
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  const std::string refCommand = "bspatch " + oldPath + " " + refOut + " " + patchPath;
  const std::string ourCommand = self + " --apply-once " + oldPath + " " + ourOut + " " + patchPath;
  std::vector<double> ratios, refTimes, ourTimes;
  for (int i = 0; i < runs; ++i) {
    double ref, ours;
    if (i % 2 == 0) {
      ref = SecondsOf(refCommand);
      ours = SecondsOf(ourCommand);
    } else {
      ours = SecondsOf(ourCommand);
      ref = SecondsOf(refCommand);
    }
    refTimes.push_back(ref);
    ourTimes.push_back(ours);
    ratios.push_back(ours / ref);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  bool same = ReadFile(refOut) == ReadFile(ourOut);
  std::printf("BSDiffPatch::Apply 64 MiB (patch %zu bytes), %d alternating rounds, process against process:\n"
              "  median ours %.3f s, bspatch %.3f s; ratio min %.2f median %.2f max %.2f (goal <= 0.7)%s\n",
              static_cast<size_t>(std::filesystem::file_size(patchPath)), runs, median(ourTimes), median(refTimes),
              *std::min_element(ratios.begin(), ratios.end()), median(ratios),
              *std::max_element(ratios.begin(), ratios.end()), same ? "" : "  OUTPUT DIFFERS");
  return same ? 0 : 2;
}
