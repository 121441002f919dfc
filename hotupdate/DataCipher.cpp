#include "hotupdate/DataCipher.h"

#include <openssl/err.h>
#include <openssl/evp.h>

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

bool DataCipher::Update(std::span<const uint8_t> in, std::vector<uint8_t>& out, const std::atomic<bool>* cancel) {
  if (!_ctx) return false;
  try {
    return UpdateChunks(in, out, cancel);
  } catch (...) {
    return Fail("out of memory");
  }
}

bool DataCipher::UpdateChunks(std::span<const uint8_t> in, std::vector<uint8_t>& out,
                              const std::atomic<bool>* cancel) {
  while (!in.empty()) {
    if (cancel && cancel->load(std::memory_order_relaxed)) {
      _error = "cancelled";
      return false;
    }
    // Pieces of 256 KiB keep the output's growth and the cipher's writes in
    // cache, one pass over memory instead of two.
    size_t take = std::min<size_t>(in.size(), 256u << 10);
    size_t at = out.size();
    out.resize(at + take + 16);
    int made = 0;
    if (EVP_CipherUpdate(Ctx(_ctx), out.data() + at, &made, in.data(), static_cast<int>(take)) != 1) {
      out.resize(at);
      return Fail("cipher update failed");
    }
    out.resize(at + static_cast<size_t>(made));
    in = in.subspan(take);
  }
  return true;
}

bool DataCipher::Final(std::vector<uint8_t>& out) {
  if (!_ctx) return false;
  size_t at = out.size();
  try {
    out.resize(at + 16);
  } catch (...) {
    return Fail("out of memory");
  }
  int made = 0;
  if (EVP_CipherFinal_ex(Ctx(_ctx), out.data() + at, &made) != 1) {
    out.resize(at);
    return Fail(_isEncrypt ? "cipher final block failed" : "bad padding or length");
  }
  out.resize(at + static_cast<size_t>(made));
  return true;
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
  if (cipher.Valid() && cipher.Update(source, o.result) && cipher.Final(o.result)) {
    o.success = true;
    return o;
  }
  o.result = {};
  o.error = CryptSynchronousFailureText(cipher.ErrorMessage());
  return o;
}

}  // namespace SorvaHybrid
