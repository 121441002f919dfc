// MD5Helper::File2MD5 against OpenSSL's EVP MD5 over the same 256 MiB file
// read in 1 MiB pieces, both in this process, cache warm, in alternating
// rounds (the order flips every round). Prints min/median/max of openssl's
// time / ours (goal: at least 0.95). `openssl dgst -md5` checks the digest.
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/MD5Helper.h"
#include "bench/BenchOptions.h"

namespace {

constexpr size_t kSize = size_t{256} << 20;

std::string MakeInput(const std::string& dir) {
  const std::string path = dir + "/md5_input.bin";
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

// The reference: the file read in 1 MiB pieces into one EVP MD5 digest.
std::string EvpFileMd5(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
  std::vector<unsigned char> buf(1 << 20);
  for (;;) {
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n <= 0) break;
    EVP_DigestUpdate(ctx, buf.data(), static_cast<size_t>(n));
  }
  ::close(fd);
  unsigned char md[16];
  unsigned len = 0;
  EVP_DigestFinal_ex(ctx, md, &len);
  EVP_MD_CTX_free(ctx);
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned i = 0; i < len; ++i) {
    out += hex[md[i] >> 4];
    out += hex[md[i] & 15];
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  SorvaBench::BenchOptions options("MD5Helper::File2MD5 against OpenSSL EVP MD5 on a 256 MiB file, in-process", 5,
                                   SORVA_BENCH_CACHE);
  if (auto exit = options.Parse(argc, argv)) return *exit;
  const std::string path = MakeInput(options.data);
  auto warm = SorvaHot::MD5Helper::File2MD5(path);  // also brings the file into the page cache
  if (!warm || OpensslDigest(path) != *warm || EvpFileMd5(path) != *warm) {
    std::fprintf(stderr, "digests differ or the input is unreadable\n");
    return 1;
  }
  std::vector<double> ratios;
  const double mib = static_cast<double>(kSize) / (1 << 20);
  for (int i = 0; i < options.rounds; ++i) {
    double ours = 0, theirs = 0;
    std::optional<std::string> d;
    std::string o;
    auto timeOurs = [&] {
      auto t = std::chrono::steady_clock::now();
      d = SorvaHot::MD5Helper::File2MD5(path);
      ours = Seconds(t);
    };
    auto timeTheirs = [&] {
      auto t = std::chrono::steady_clock::now();
      o = EvpFileMd5(path);
      theirs = Seconds(t);
    };
    if (i % 2 == 0) {
      timeOurs();
      timeTheirs();
    } else {
      timeTheirs();
      timeOurs();
    }
    if (!d || *d != o) return 1;
    ratios.push_back(theirs / ours);
    std::printf("round %d: File2MD5 %.1f MiB/s, EVP MD5 %.1f MiB/s, ratio %.3f\n", i + 1, mib / ours, mib / theirs,
                theirs / ours);
  }
  SorvaBench::PrintSpread("File2MD5 256 MiB, EVP time / ours", ratios, "(goal >= 0.95)");
  return 0;
}
