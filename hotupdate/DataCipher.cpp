#include "hotupdate/DataCipher.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <thread>

#include "platform/engine/HugePages.h"

namespace SorvaHybrid {

namespace {

// Canonical base64 of exactly `size` bytes, or nothing. The decoder lets
// through texts that no encoder writes (non-zero bits under the padding, "="
// inside the text); re-encoding what it read and comparing refuses them.
bool DecodeBase64(std::string_view text, uint8_t* out, size_t size) {
  size_t padded = 4 * ((size + 2) / 3);
  if (text.size() != padded) return false;
  std::vector<uint8_t> buf(padded / 4 * 3 + 1);
  int n = EVP_DecodeBlock(buf.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0 || static_cast<size_t>(n) < size) return false;
  std::vector<unsigned char> again(padded + 1);
  EVP_EncodeBlock(again.data(), buf.data(), static_cast<int>(size));
  if (std::string_view(reinterpret_cast<const char*>(again.data()), padded) != text) return false;
  std::copy(buf.begin(), buf.begin() + static_cast<long>(size), out);
  return true;
}

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// Steps by which a growing room is lengthened.
constexpr size_t kGrowStep = 4u << 20;

// Makes `room` at least `size` bytes long, by a whole step where its
// capacity allows. The new pages are populated in one call first (an older
// kernel refuses the advice and the fill takes the faults instead).
void GrowRoom(std::vector<uint8_t>& room, size_t size) {
  if (room.size() >= size) return;
  size_t to = std::max(size, std::min(room.capacity(), room.size() + kGrowStep));
  if (to <= room.capacity()) {
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(room.data() + room.size()) + page - 1) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(room.data() + to) & ~(page - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
  }
  room.resize(to);
}

EVP_CIPHER_CTX* Ctx(void* p) { return static_cast<EVP_CIPHER_CTX*>(p); }

// How a run of pieces ended.
enum class Ran { kDone, kCancelled, kFailed, kStopped };

// Feeds `in` to `ctx` by pieces of `piece` bytes, writing at `out` and
// counting the output in `made`. Stops before a piece once `cancel` (the
// caller's) or `stop` (another segment of the same call failed) is set.
Ran RunPieces(EVP_CIPHER_CTX* ctx, std::span<const uint8_t> in, uint8_t* out, size_t piece, size_t& made,
              const std::atomic<bool>* cancel, const std::atomic<bool>* stop) {
  while (!in.empty()) {
    if (cancel && cancel->load(std::memory_order_relaxed)) return Ran::kCancelled;
    if (stop && stop->load(std::memory_order_relaxed)) return Ran::kStopped;
    size_t take = std::min(in.size(), piece);
    int n = 0;
    if (EVP_CipherUpdate(ctx, out + made, &n, in.data(), static_cast<int>(take)) != 1) return Ran::kFailed;
    made += static_cast<size_t>(n);
    in = in.subspan(take);
  }
  return Ran::kDone;
}

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CtxOwner = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

std::string OpenSslText(const char* what, unsigned long e) {
  if (e == 0) return what;
  char buf[256];
  ERR_error_string_n(e, buf, sizeof(buf));
  return std::string(what) + ": " + buf;
}

std::string OpenSslText(const char* what) {
  unsigned long e = ERR_get_error();
  ERR_clear_error();
  return OpenSslText(what, e);
}

}  // namespace

std::optional<DataCipherKeys> DataCipherKeys::FromBase64(std::string_view keyText, std::string_view ivText) {
  DataCipherKeys k;
  if (!DecodeBase64(keyText, k.key.data(), k.key.size()) || !DecodeBase64(ivText, k.iv.data(), k.iv.size()))
    return std::nullopt;
  return k;
}

std::string CryptHashMismatchText(std::string_view target, std::string_view result) {
  return "Crypt result hash not match target=" + std::string(target) + " result=" + std::string(result);
}

std::string CryptSynchronousFailureText(std::string_view message) { return "Faile: " + std::string(message); }

DataCipher::DataCipher(bool isEncrypt, const DataCipherKeys& keys) : _isEncrypt(isEncrypt) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!ctx) {
    Fail("cipher context could not be created");
    return;
  }
  if (EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, keys.key.data(), keys.iv.data(), isEncrypt ? 1 : 0) != 1) {
    EVP_CIPHER_CTX_free(ctx);
    Fail("cipher could not be set up");
    return;
  }
  _ctx = ctx;
}

DataCipher::~DataCipher() {
  if (_ctx) EVP_CIPHER_CTX_free(Ctx(_ctx));
}

bool DataCipher::Fail(const char* what) {
  _error = OpenSslText(what);
  return false;
}

bool DataCipher::UpdateInto(std::span<const uint8_t> in, std::span<uint8_t> out, size_t& made,
                            const std::atomic<bool>* cancel) {
  made = 0;
  if (!_ctx) return false;
  if (!in.empty() && out.size() < OutputCapacity(in.size())) return Fail("output room too small");
  if (SideBySide(in.size())) return UpdateSideBySide(in, nullptr, out.data(), true, made, cancel);
  _fed = _fed || !in.empty();
  const Ran ran = RunPieces(Ctx(_ctx), in, out.data(), kPiece, made, cancel, nullptr);
  return ran == Ran::kDone || Ended(static_cast<int>(ran), ERR_get_error());
}

bool DataCipher::Ended(int ran, unsigned long error) {
  ERR_clear_error();
  _error = static_cast<Ran>(ran) == Ran::kCancelled ? "cancelled" : OpenSslText("cipher update failed", error);
  return false;
}

unsigned DataCipher::SideBySideThreads() {
  static const unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  return n;
}

bool DataCipher::SideBySide(size_t inputLength) const {
  // Only a context that has seen nothing yet: one given bytes before may
  // hold a block back or part of one, which no other context can take over.
  return _ctx && !_isEncrypt && !_fed && inputLength >= kSideBySideFrom && SideBySideThreads() > 1;
}

// The stored bytes are cut at block boundaries into equal segments and a
// last one that takes the rest. Each segment is decrypted on a thread of its
// own by a copy of the fresh context (same key, and the real vector for the
// very first segment) with the padding off, its vector being the stored
// block just before it (`before` for the first segment of a later part).
// In the `last` part, the last segment is this context's own, on the calling
// thread, after its vector is set the same way: it holds back the last block
// and checks the padding in Final exactly as when it had been fed
// everything. Segments write straight into their part of `out`.
bool DataCipher::UpdateSideBySide(std::span<const uint8_t> in, const uint8_t* before, uint8_t* out, bool last,
                                  size_t& made, const std::atomic<bool>* cancel) {
  made = 0;
  _fed = true;
  const size_t count = SideBySideThreads();
  const size_t length = in.size() / 16 / count * 16;
  const size_t tailAt = (count - 1) * length;
  struct Segment {
    CtxOwner ctx;
    std::span<const uint8_t> in;
    uint8_t* out = nullptr;
    size_t made = 0;
    Ran ran = Ran::kDone;
    unsigned long error = 0;  // the OpenSSL error of a failed segment, read on its thread
  };
  std::vector<Segment> segments(last ? count - 1 : count);
  for (size_t i = 0; i < segments.size(); ++i) {
    Segment& s = segments[i];
    s.in = i + 1 < count ? in.subspan(i * length, length) : in.subspan(tailAt);
    s.out = out + i * length;
    const uint8_t* iv = i > 0 ? s.in.data() - 16 : before;
    s.ctx.reset(EVP_CIPHER_CTX_new());
    if (!s.ctx || EVP_CIPHER_CTX_copy(s.ctx.get(), Ctx(_ctx)) != 1 || EVP_CIPHER_CTX_set_padding(s.ctx.get(), 0) != 1 ||
        (iv && EVP_CipherInit_ex(s.ctx.get(), nullptr, nullptr, nullptr, iv, -1) != 1))
      return Fail("cipher could not be set up");
  }
  if (last && EVP_CipherInit_ex(Ctx(_ctx), nullptr, nullptr, nullptr, in.data() + tailAt - 16, -1) != 1)
    return Fail("cipher could not be set up");

  std::atomic<bool> stop{false};
  auto run = [&](Segment& s) noexcept {
    s.ran = RunPieces(s.ctx.get(), s.in, s.out, kPiece, s.made, cancel, &stop);
    if (s.ran != Ran::kDone) {
      if (s.ran == Ran::kFailed) s.error = ERR_get_error();
      ERR_clear_error();
      stop.store(true, std::memory_order_relaxed);
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(count - 1);
  for (size_t i = 0; i + 1 < count; ++i) {
    try {
      threads.emplace_back(run, std::ref(segments[i]));
    } catch (...) {
      run(segments[i]);  // no thread to be had: this one does the segment
    }
  }
  size_t tailMade = 0;
  Ran tail = Ran::kDone;
  if (last) {
    tail = RunPieces(Ctx(_ctx), in.subspan(tailAt), out + tailAt, kPiece, tailMade, cancel, &stop);
    if (tail != Ran::kDone) stop.store(true, std::memory_order_relaxed);
  } else {
    run(segments.back());
    tailMade = segments.back().made;
  }
  for (auto& t : threads) t.join();

  // The first segment that ended for a reason of its own tells why.
  for (Segment& s : segments)
    if (s.ran == Ran::kCancelled || s.ran == Ran::kFailed) return Ended(static_cast<int>(s.ran), s.error);
  if (tail != Ran::kDone) return Ended(static_cast<int>(tail), ERR_get_error());
  made = tailAt + tailMade;
  return true;
}

bool DataCipher::FinalInto(std::span<uint8_t> out, size_t& made) {
  made = 0;
  if (!_ctx) return false;
  if (out.size() < 16) return Fail("output room too small");
  int n = 0;
  if (EVP_CipherFinal_ex(Ctx(_ctx), out.data(), &n) != 1)
    return Fail(_isEncrypt ? "cipher final block failed" : "bad padding or length");
  made = static_cast<size_t>(n);
  return true;
}

bool DataCipher::UpdateGrowing(std::span<const uint8_t> in, std::vector<uint8_t>& room, size_t& made,
                               const std::atomic<bool>* cancel) {
  if (SideBySide(in.size())) {
    // Side by side over parts of a step for each thread: the room is
    // lengthened for a whole part before its segments write all over it,
    // and no further than that, so a cancelled decryption has not built its
    // output yet. The last part takes one to two parts' worth.
    const size_t part = size_t{SideBySideThreads()} * kGrowStep;
    const uint8_t* before = nullptr;
    for (;;) {
      const bool last = in.size() < 2 * part;
      const std::span<const uint8_t> now = last ? in : in.first(part);
      try {
        GrowRoom(room, made + OutputCapacity(now.size()));
      } catch (...) {
        return Fail("out of memory");
      }
      size_t n = 0;
      const bool ok = UpdateSideBySide(now, before, room.data() + made, last, n, cancel);
      made += n;
      if (!ok || last) return ok;
      before = now.data() + now.size() - 16;
      in = in.subspan(part);
    }
  }
  while (!in.empty()) {
    const size_t take = std::min(in.size(), kGrowStep);
    try {
      GrowRoom(room, made + OutputCapacity(take));
    } catch (...) {
      return Fail("out of memory");
    }
    size_t n = 0;
    const bool ok = UpdateInto(in.first(take), std::span(room).subspan(made), n, cancel);
    made += n;
    if (!ok) return false;
    in = in.subspan(take);
  }
  return true;
}

bool DataCipher::FinalGrowing(std::vector<uint8_t>& room, size_t& made) {
  try {
    GrowRoom(room, made + 16);
  } catch (...) {
    return Fail("out of memory");
  }
  size_t n = 0;
  const bool ok = FinalInto(std::span(room).subspan(made), n);
  made += n;
  return ok;
}

bool DataCipher::Update(std::span<const uint8_t> in, std::vector<uint8_t>& out, const std::atomic<bool>* cancel) {
  // Grown by pieces of 256 KiB, so the zero-fill of each piece is still in
  // cache when the cipher overwrites it; a large output that must not pay
  // even that is sized once by its owner and written through UpdateInto.
  while (!in.empty()) {
    const size_t take = std::min<size_t>(in.size(), kPiece);
    const size_t at = out.size();
    try {
      out.resize(at + OutputCapacity(take));
    } catch (...) {
      return Fail("out of memory");
    }
    size_t made = 0;
    const bool ok = UpdateInto(in.first(take), std::span(out).subspan(at), made, cancel);
    out.resize(at + made);
    if (!ok) return false;
    in = in.subspan(take);
  }
  return true;
}

bool DataCipher::Final(std::vector<uint8_t>& out) {
  const size_t at = out.size();
  try {
    out.resize(at + 16);
  } catch (...) {
    return Fail("out of memory");
  }
  size_t made = 0;
  const bool ok = FinalInto(std::span(out).subspan(at), made);
  out.resize(at + made);
  return ok;
}

DataCipher::Outcome DataCipher::Transform(bool isEncrypt, std::span<const uint8_t> source, const DataCipherKeys& keys) {
  Outcome o;
  DataCipher cipher(isEncrypt, keys);
  try {
    Platform::ReserveLarge(o.result, OutputCapacity(source.size()));
  } catch (...) {
    o.error = CryptSynchronousFailureText("out of memory");
    return o;
  }
  size_t made = 0;
  if (cipher.Valid() && cipher.UpdateGrowing(source, o.result, made) && cipher.FinalGrowing(o.result, made)) {
    o.result.resize(made);
    o.success = true;
    return o;
  }
  o.result = {};
  o.error = CryptSynchronousFailureText(cipher.ErrorMessage());
  return o;
}

}  // namespace SorvaHybrid
