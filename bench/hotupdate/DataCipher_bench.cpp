// Data cipher against OpenSSL's own EVP AES-256-CBC, encrypt and decrypt,
// both in this process: the cipher alone, no file read or write inside the
// timing. Ours is DataCipher writing in place (a decryption this large runs
// side by side on a few threads), the reference one EVP context over the
// whole buffer; both write into output buffers made the same way
// (same allocation, same page advice) and touched before the timing. With
// --fresh every round makes new buffers inside the timing instead: EVP's a
// sized vector, ours the cryptor's room, reserved and lengthened as the
// cipher goes. The sides run in alternating rounds (the order
// flips every round); prints min/median/max of EVP's time / ours (our
// throughput relative to EVP's, higher is better; goal >= 1.0). Both sides'
// outputs are compared with each other every round and once with the
// `openssl enc` tool.
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <random>

#include "bench/BenchOptions.h"
#include "bench/hotupdate/BenchSupport.h"
#include "hotupdate/DataCipher.h"
#include "platform/engine/HugePages.h"

using namespace SorvaBench;
using SorvaHybrid::DataCipher;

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

// An output buffer, made the same way for both sides (room for either
// direction of a `inputLength`-byte plain text).
Bytes Room(size_t inputLength) {
  Bytes b;
  Platform::ReserveLarge(b, DataCipher::OutputCapacity(inputLength));
  b.resize(b.capacity());
  return b;
}

size_t Ours(bool encrypt, const Bytes& in, Bytes& out, const SorvaHybrid::DataCipherKeys& keys) {
  DataCipher c(encrypt, keys);
  size_t made = 0, last = 0;
  if (!c.UpdateInto(in, out, made) || !c.FinalInto(std::span(out).subspan(made), last)) std::exit(1);
  return made + last;
}

// Into a fresh buffer as the cryptor fills one: reserved, lengthened as the
// cipher goes.
size_t OursGrowing(bool encrypt, const Bytes& in, Bytes& out, const SorvaHybrid::DataCipherKeys& keys) {
  DataCipher c(encrypt, keys);
  Platform::ReserveLarge(out, DataCipher::OutputCapacity(in.size()));
  size_t made = 0;
  if (!c.UpdateGrowing(in, out, made) || !c.FinalGrowing(out, made)) std::exit(1);
  return made;
}

size_t Evp(bool encrypt, const Bytes& in, Bytes& out, const SorvaHybrid::DataCipherKeys& keys) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int made = 0, last = 0;
  bool ok = ctx && EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, keys.key.data(), keys.iv.data(), encrypt) == 1 &&
            EVP_CipherUpdate(ctx, out.data(), &made, in.data(), static_cast<int>(in.size())) == 1 &&
            EVP_CipherFinal_ex(ctx, out.data() + made, &last) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) std::exit(1);
  return static_cast<size_t>(made + last);
}

double Time(const std::function<void()>& body) {
  const auto a = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  Platform::SetUpProcessMemory();  // as the player has it
  BenchOptions options("DataCipher against OpenSSL EVP AES-256-CBC, in-process, the cipher alone", 9,
                       SORVA_BENCH_CACHE);
  int mib = 256;
  bool fresh = false;
  options.App().add_option("--mib", mib, "plain size in MiB")->check(CLI::Range(1, 1024))->capture_default_str();
  options.App().add_flag("--fresh", fresh, "new, untouched output buffers every round (page faults inside the timing)");
  if (auto exit = options.Parse(argc, argv)) return *exit;
  const size_t size = static_cast<size_t>(mib) << 20;

  Bytes plain(size);
  std::mt19937_64 rng(3);
  for (size_t i = 0; i + 8 <= plain.size(); i += 8) {
    uint64_t v = rng();
    std::memcpy(&plain[i], &v, 8);
  }
  // Keys made for this run only.
  SorvaHybrid::DataCipherKeys keys;
  RAND_bytes(keys.key.data(), static_cast<int>(keys.key.size()));
  RAND_bytes(keys.iv.data(), static_cast<int>(keys.iv.size()));

  Bytes stored = Room(size + 16);
  stored.resize(Evp(true, plain, stored, keys));
  Bytes ourOut[2] = {Room(size + 16), Room(size + 16)}, refOut[2] = {Room(size + 16), Room(size + 16)};  // [encrypt]
  size_t ourMade[2] = {}, refMade[2] = {};
  for (bool encrypt : {true, false}) {  // warm-up: key schedule, caches
    const Bytes& in = encrypt ? plain : stored;
    Ours(encrypt, in, ourOut[encrypt], keys);
    Evp(encrypt, in, refOut[encrypt], keys);
  }

  std::printf("%d MiB, %s output buffers, %d rounds\n", mib, fresh ? "fresh" : "touched", options.rounds);
  std::vector<double> ratio[2];
  for (int round = 0; round < options.rounds; ++round) {
    const bool oursFirst = round % 2 == 0;
    for (bool encrypt : {true, false}) {
      const Bytes& in = encrypt ? plain : stored;
      if (fresh) ourOut[encrypt] = refOut[encrypt] = Bytes{};  // freed outside the timing
      // A fresh buffer is made (and so first touched) inside the timing, on
      // both sides: EVP's as a plain sized vector, ours as the cryptor makes it.
      auto ours = [&] {
        ourMade[encrypt] = fresh ? OursGrowing(encrypt, in, ourOut[encrypt], keys) : Ours(encrypt, in, ourOut[encrypt], keys);
      };
      auto ref = [&] {
        if (fresh) refOut[encrypt] = Room(size + 16);
        refMade[encrypt] = Evp(encrypt, in, refOut[encrypt], keys);
      };
      double o = 0, r = 0;
      if (oursFirst) {
        o = Time(ours);
        r = Time(ref);
      } else {
        r = Time(ref);
        o = Time(ours);
      }
      if (ourMade[encrypt] != refMade[encrypt] ||
          std::memcmp(ourOut[encrypt].data(), refOut[encrypt].data(), ourMade[encrypt]) != 0) {
        std::printf("OUTPUT DIFFERS from EVP (%s)\n", encrypt ? "encrypt" : "decrypt");
        return 2;
      }
      ratio[encrypt].push_back(r / o);
      std::printf("round %d %s: ours %.1f ms (%.0f MiB/s), EVP %.1f ms, ratio %.3f\n", round + 1,
                  encrypt ? "encrypt" : "decrypt", o * 1e3, mib / o, r * 1e3, r / o);
    }
  }

  // The openssl tool as the outside check of the stored bytes, and the
  // decryption gave the plain bytes back.
  const std::string dir = options.data;
  const std::string opts =
      " -aes-256-cbc -K " + Hex(keys.key.data(), keys.key.size()) + " -iv " + Hex(keys.iv.data(), keys.iv.size());
  WriteFile(dir + "/cipher-plain", plain.data(), plain.size());
  const bool toolOk = Shell("openssl enc" + opts + " -in " + dir + "/cipher-plain -out " + dir + "/cipher-tool-stored") == 0;
  const Bytes tool = toolOk ? ReadFile(dir + "/cipher-tool-stored") : Bytes{};
  const bool same = toolOk && tool.size() == ourMade[true] &&
                    std::memcmp(tool.data(), ourOut[true].data(), tool.size()) == 0 && ourMade[false] == size &&
                    std::memcmp(ourOut[false].data(), plain.data(), size) == 0;
  const std::string what = "DataCipher " + std::to_string(mib) + " MiB (" + (fresh ? "fresh" : "touched") +
                           " output), EVP time / ours, ";
  PrintSpread((what + "encrypt").c_str(), ratio[true], "(goal >= 1.0)");
  PrintSpread((what + "decrypt").c_str(), ratio[false], "(goal >= 1.0)");
  if (!same) std::printf("OUTPUT DIFFERS from openssl enc\n");
  return same ? 0 : 2;
}
