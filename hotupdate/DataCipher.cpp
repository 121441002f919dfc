#include "hotupdate/DataCipher.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <sys/mman.h>
#include <unistd.h>

#include <climits>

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

std::string OpenSslText(const char* what) {
  unsigned long e = ERR_get_error();
  ERR_clear_error();
  if (e == 0) return what;
  char buf[256];
  ERR_error_string_n(e, buf, sizeof(buf));
  return std::string(what) + ": " + buf;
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
  while (!in.empty()) {
    if (cancel && cancel->load(std::memory_order_relaxed)) {
      _error = "cancelled";
      return false;
    }
    size_t take = std::min<size_t>(in.size(), kPiece);
    int n = 0;
    if (EVP_CipherUpdate(Ctx(_ctx), out.data() + made, &n, in.data(), static_cast<int>(take)) != 1)
      return Fail("cipher update failed");
    made += static_cast<size_t>(n);
    in = in.subspan(take);
  }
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
