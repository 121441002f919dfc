#include "bridge/IdentityCipher.h"

#include <cctype>
#include <memory>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "bridge/BridgeSettings.h"

namespace SorvaHot {
namespace {

std::optional<Bytes> KeyFromSetting() {
  const std::string text = BridgeSettings::IdentityKey();
  if (text.size() != 16) return std::nullopt;
  for (unsigned char c : text)
    if (!std::isalnum(c)) return std::nullopt;
  return Bytes(text.begin(), text.end());
}

const EVP_CIPHER* CipherFor(size_t keyLength) {
  switch (keyLength) {
    case 16: return EVP_aes_128_cbc();
    case 24: return EVP_aes_192_cbc();
    case 32: return EVP_aes_256_cbc();
    default: return nullptr;
  }
}

using Ctx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

Outcome<Bytes> Run(bool encrypt, const Bytes& key, const Bytes& iv, const unsigned char* data, size_t size) {
  const EVP_CIPHER* cipher = CipherFor(key.size());
  if (!cipher) return Outcome<Bytes>::Failure("CryptographicException: Specified key is not a valid size for this algorithm.");
  if (iv.size() != IdentityCipher::IV_LENGTH)
    return Outcome<Bytes>::Failure("CryptographicException: Specified initialization vector (IV) does not match the block size for this algorithm.");
  if (!encrypt && size % 16 != 0) return Outcome<Bytes>::Failure("CryptographicException: The input data is not a complete block.");
  Ctx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  Bytes out(size + 16);
  int n1 = 0, n2 = 0;
  const bool ok = ctx && EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) == 1 &&
                  EVP_CipherUpdate(ctx.get(), out.data(), &n1, data, static_cast<int>(size)) == 1 &&
                  EVP_CipherFinal_ex(ctx.get(), out.data() + n1, &n2) == 1;
  ERR_clear_error();
  if (!ok) return Outcome<Bytes>::Failure(encrypt ? "CryptographicException: encryption failed" : "CryptographicException: Padding is invalid and cannot be removed.");
  out.resize(static_cast<size_t>(n1 + n2));
  return Outcome<Bytes>::Success(std::move(out));
}

}  // namespace

IdentityCipher::IdentityCipher() : key_(KeyFromSetting()) {}

Bytes IdentityCipher::GenerateIV() {
  Bytes iv(IV_LENGTH);
  if (RAND_bytes(iv.data(), static_cast<int>(iv.size())) != 1) iv.clear();
  iv_ = iv;
  return iv;
}

Outcome<Bytes> IdentityCipher::Encrypt(const Bytes& buffer) {
  if (!key_) return Outcome<Bytes>::Failure("CryptographicException: the identity key setting is missing or invalid");
  Bytes iv = GenerateIV();
  if (iv.empty()) return Outcome<Bytes>::Failure("CryptographicException: no random initialization vector");
  auto ct = Run(true, *key_, iv, buffer.data(), buffer.size());
  if (!ct) return ct;
  iv.insert(iv.end(), ct.value.begin(), ct.value.end());
  return Outcome<Bytes>::Success(std::move(iv));
}

Outcome<Bytes> IdentityCipher::Decrypt(const Bytes& buffer) const {
  if (!key_) return Outcome<Bytes>::Failure("CryptographicException: the identity key setting is missing or invalid");
  if (buffer.size() < IV_LENGTH) return Outcome<Bytes>::Failure("ArgumentException: the buffer is shorter than the initialization vector");
  Bytes iv(buffer.begin(), buffer.begin() + IV_LENGTH);
  return Run(false, *key_, iv, buffer.data() + IV_LENGTH, buffer.size() - IV_LENGTH);
}

Outcome<Bytes> IdentityCipher::EncryptCbc(const Bytes& key, const Bytes& iv, std::string_view plain) {
  return Run(true, key, iv, reinterpret_cast<const unsigned char*>(plain.data()), plain.size());
}

Outcome<Bytes> IdentityCipher::DecryptCbc(const Bytes& key, const Bytes& iv, const unsigned char* data, size_t size) {
  return Run(false, key, iv, data, size);
}

std::string Base64Encode(const Bytes& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::optional<Bytes> Base64Decode(std::string_view text) {
  std::string clean;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) clean.push_back(c);
  if (clean.size() % 4 != 0) return std::nullopt;
  size_t pad = 0;
  while (pad < clean.size() && pad < 2 && clean[clean.size() - 1 - pad] == '=') ++pad;
  for (size_t i = 0; i + pad < clean.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(clean[i]);
    if (!std::isalnum(c) && c != '+' && c != '/') return std::nullopt;
  }
  Bytes out(clean.size() / 4 * 3);
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
  if (n < 0) return std::nullopt;
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

}  // namespace SorvaHot
