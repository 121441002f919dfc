// Data cipher against `openssl enc -aes-256-cbc` on 64 MiB, encrypt and
// decrypt. Both sides read the input file and write the output file. Prints
// both medians and our throughput relative to openssl's (higher is better).
#include <openssl/rand.h>

#include <filesystem>
#include <iostream>
#include <random>
#include <cstring>

#include "bench/hotupdate/BenchSupport.h"
#include "hotupdate/DataCipher.h"

using namespace SorvaBench;

namespace {

std::string Hex(const uint8_t* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  std::string dir = CacheDir();
  std::string plainPath = dir + "/cipher-plain";
  if (!std::filesystem::exists(plainPath)) {
    Bytes plain(64u << 20);
    std::mt19937_64 rng(3);
    for (size_t i = 0; i + 8 <= plain.size(); i += 8) {
      uint64_t v = rng();
      std::memcpy(&plain[i], &v, 8);
    }
    WriteFile(plainPath, plain.data(), plain.size());
  }
  // Keys made for this run only.
  SorvaHybrid::DataCipherKeys keys;
  RAND_bytes(keys.key.data(), static_cast<int>(keys.key.size()));
  RAND_bytes(keys.iv.data(), static_cast<int>(keys.iv.size()));
  std::string opts = " -aes-256-cbc -K " + Hex(keys.key.data(), keys.key.size()) + " -iv " + Hex(keys.iv.data(), keys.iv.size());
  std::string refStored = dir + "/cipher-ref-stored", ourStored = dir + "/cipher-our-stored";
  std::string refPlain = dir + "/cipher-ref-plain", ourPlain = dir + "/cipher-our-plain";

  auto ours = [&](bool encrypt, const std::string& in, const std::string& out) {
    Bytes source = ReadFile(in);
    SorvaHybrid::DataCipher c(encrypt, keys);
    Bytes result;
    result.reserve(source.size() + 16);
    if (!c.Update(source, result) || !c.Final(result)) std::exit(1);
    WriteFile(out, result.data(), result.size());
  };
  double refEnc = MedianSeconds(runs, [&] {
    if (Shell("openssl enc" + opts + " -in " + plainPath + " -out " + refStored) != 0) std::exit(1);
  });
  double ourEnc = MedianSeconds(runs, [&] { ours(true, plainPath, ourStored); });
  double refDec = MedianSeconds(runs, [&] {
    if (Shell("openssl enc -d" + opts + " -in " + refStored + " -out " + refPlain) != 0) std::exit(1);
  });
  double ourDec = MedianSeconds(runs, [&] { ours(false, refStored, ourPlain); });
  bool same = ReadFile(refStored) == ReadFile(ourStored) && ReadFile(ourPlain) == ReadFile(plainPath) &&
              ReadFile(refPlain) == ReadFile(plainPath);
  double mib = 64.0;
  std::printf("DataCipher encrypt 64 MiB: ours %.0f MiB/s, openssl enc %.0f MiB/s, throughput ratio %.2f (goal >= 0.9)\n",
              mib / ourEnc, mib / refEnc, refEnc / ourEnc);
  std::printf("DataCipher decrypt 64 MiB: ours %.0f MiB/s, openssl enc -d %.0f MiB/s, throughput ratio %.2f (goal >= 0.9)%s\n",
              mib / ourDec, mib / refDec, refDec / ourDec, same ? "" : "  OUTPUT DIFFERS");
  return same ? 0 : 2;
}
