// Data cipher against OpenSSL's own EVP AES-256-CBC on 64 MiB, encrypt and
// decrypt, both in this process and measured the same way: read the input
// file, transform the whole buffer, write the output file. The two sides run
// in alternating rounds (the order flips every round); prints min/median/max
// of openssl's time / ours (our throughput relative to openssl's, higher is
// better; goal >= 0.9). The `openssl enc` tool checks both outputs once.
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>

#include "bench/BenchOptions.h"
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

// The reference: one EVP context over the whole buffer, as `openssl enc` does
// with its own chunks.
Bytes EvpTransform(bool encrypt, const Bytes& in, const SorvaHybrid::DataCipherKeys& keys) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  Bytes out(in.size() + 16);
  int made = 0, last = 0;
  bool ok = ctx && EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, keys.key.data(), keys.iv.data(), encrypt) == 1 &&
            EVP_CipherUpdate(ctx, out.data(), &made, in.data(), static_cast<int>(in.size())) == 1 &&
            EVP_CipherFinal_ex(ctx, out.data() + made, &last) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) std::exit(1);
  out.resize(static_cast<size_t>(made + last));
  return out;
}

double Time(const std::function<void()>& body) {
  const auto a = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  BenchOptions options("DataCipher against OpenSSL EVP AES-256-CBC, 64 MiB, in-process on both sides", 7,
                       SORVA_BENCH_CACHE);
  if (auto exit = options.Parse(argc, argv)) return *exit;
  const std::string dir = options.data;
  const std::string plainPath = dir + "/cipher-plain";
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
  const std::string refStored = dir + "/cipher-ref-stored", ourStored = dir + "/cipher-our-stored";
  const std::string refPlain = dir + "/cipher-ref-plain", ourPlain = dir + "/cipher-our-plain";

  auto ours = [&](bool encrypt, const std::string& in, const std::string& out) {
    Bytes source = ReadFile(in);
    SorvaHybrid::DataCipher c(encrypt, keys);
    Bytes result;
    result.reserve(source.size() + 16);
    if (!c.Update(source, result) || !c.Final(result)) std::exit(1);
    WriteFile(out, result.data(), result.size());
  };
  auto reference = [&](bool encrypt, const std::string& in, const std::string& out) {
    Bytes result = EvpTransform(encrypt, ReadFile(in), keys);
    WriteFile(out, result.data(), result.size());
  };

  ours(true, plainPath, ourStored);  // warm-up: page cache, key schedule, first-touch of the buffers
  reference(true, plainPath, refStored);
  std::vector<double> encRatio, decRatio, ourEnc, refEnc;
  for (int round = 0; round < options.rounds; ++round) {
    const bool oursFirst = round % 2 == 0;
    for (bool encrypt : {true, false}) {
      const std::string& in = encrypt ? plainPath : refStored;
      const std::string& ourOut = encrypt ? ourStored : ourPlain;
      const std::string& refOut = encrypt ? refStored : refPlain;
      double o = 0, r = 0;
      if (oursFirst) {
        o = Time([&] { ours(encrypt, in, ourOut); });
        r = Time([&] { reference(encrypt, in, refOut); });
      } else {
        r = Time([&] { reference(encrypt, in, refOut); });
        o = Time([&] { ours(encrypt, in, ourOut); });
      }
      (encrypt ? encRatio : decRatio).push_back(r / o);
      if (encrypt) {
        ourEnc.push_back(64.0 / o);
        refEnc.push_back(64.0 / r);
      }
      std::printf("round %d %s: ours %.1f ms, EVP %.1f ms, ratio %.3f\n", round + 1, encrypt ? "encrypt" : "decrypt",
                  o * 1e3, r * 1e3, r / o);
    }
  }
  // The openssl tool as the outside check of both sides' bytes.
  const std::string opts =
      " -aes-256-cbc -K " + Hex(keys.key.data(), keys.key.size()) + " -iv " + Hex(keys.iv.data(), keys.iv.size());
  const std::string toolStored = dir + "/cipher-tool-stored";
  const bool toolOk = Shell("openssl enc" + opts + " -in " + plainPath + " -out " + toolStored) == 0;
  const bool same = toolOk && ReadFile(toolStored) == ReadFile(ourStored) && ReadFile(refStored) == ReadFile(ourStored) &&
                    ReadFile(ourPlain) == ReadFile(plainPath) && ReadFile(refPlain) == ReadFile(plainPath);
  const Spread o = SpreadOf(ourEnc), r = SpreadOf(refEnc);
  std::printf("encrypt throughput (median): ours %.0f MiB/s, EVP %.0f MiB/s\n", o.median, r.median);
  PrintSpread("DataCipher encrypt 64 MiB, EVP time / ours", encRatio, "(goal >= 0.9)");
  PrintSpread("DataCipher decrypt 64 MiB, EVP time / ours", decRatio, "(goal >= 0.9)");
  if (!same) std::printf("OUTPUT DIFFERS from openssl enc\n");
  return same ? 0 : 2;
}
