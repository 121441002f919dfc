// MD5Helper::File2MD5 against `openssl dgst -md5` on the same 256 MiB file,
// cache warm, best of several alternating runs. Prints both throughputs and
// ours / openssl's (goal: at least 0.95).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/MD5Helper.h"

namespace {

constexpr size_t kSize = size_t{256} << 20;

std::string MakeInput() {
  std::filesystem::create_directories(SORVA_BENCH_CACHE);
  const std::string path = std::string(SORVA_BENCH_CACHE) + "/md5_input.bin";
  std::error_code ec;
  if (std::filesystem::file_size(path, ec) == kSize) return path;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::mt19937_64 rng(42);
  std::vector<std::uint64_t> block(1 << 17);
  for (size_t written = 0; written < kSize; written += block.size() * 8) {
    for (auto& w : block) w = rng();
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
  }
  return path;
}

double Seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string OpensslDigest(const std::string& path) {
  std::string out;
  if (FILE* p = ::popen(("openssl dgst -md5 -r " + path).c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  out = out.substr(0, 32);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  const std::string path = MakeInput();
  auto warm = SorvaHot::MD5Helper::File2MD5(path);  // also brings the file into the page cache
  if (!warm || OpensslDigest(path) != *warm) {
    std::fprintf(stderr, "digests differ or the input is unreadable\n");
    return 1;
  }
  double ours = 1e9, theirs = 1e9;
  for (int i = 0; i < rounds; ++i) {
    auto t = std::chrono::steady_clock::now();
    auto d = SorvaHot::MD5Helper::File2MD5(path);
    ours = std::min(ours, Seconds(t));
    t = std::chrono::steady_clock::now();
    auto o = OpensslDigest(path);
    theirs = std::min(theirs, Seconds(t));
    if (!d || *d != o) return 1;
  }
  const double mib = static_cast<double>(kSize) / (1 << 20);
  std::printf("File2MD5          %8.1f MiB/s (best of %d, %.3f s)\n", mib / ours, rounds, ours);
  std::printf("openssl dgst -md5 %8.1f MiB/s (best of %d, %.3f s, process start included)\n", mib / theirs, rounds,
              theirs);
  std::printf("ratio ours/openssl %.3f (goal >= 0.95)\n", theirs / ours);
  return 0;
}
