#pragma once
// The identity cipher: AES-128-CBC with PKCS7 padding under the identity
// key setting (16 ASCII letters and digits; its bytes are the key). Each
// Encrypt makes a fresh random initialization vector, which the cipher keeps
// as its current one, and puts it in front of the ciphertext. Without a
// valid key setting every operation fails. Not safe from two threads.
#include <optional>
#include <string>
#include <string_view>

#include "base/Bytes.h"
#include "bridge/Outcome.h"

namespace SorvaHot {

class IdentityCipher {
 public:
  static constexpr size_t IV_LENGTH = 16;

  // Reads the key setting now; a cipher made before the setting is
  // installed stays without a key.
  IdentityCipher();

  bool HasKey() const { return key_.has_value(); }
  // The key bytes (empty without a key).
  Bytes Key() const { return key_.value_or(Bytes{}); }
  // A new random initialization vector, kept as the current one.
  Bytes GenerateIV();
  // IV followed by the ciphertext of buffer.
  Outcome<Bytes> Encrypt(const Bytes& buffer);
  // buffer = IV followed by ciphertext.
  Outcome<Bytes> Decrypt(const Bytes& buffer) const;

  // AES-CBC-PKCS7 under any key of 16, 24 or 32 bytes and a 16-byte IV.
  static Outcome<Bytes> EncryptCbc(const Bytes& key, const Bytes& iv, std::string_view plain);
  static Outcome<Bytes> DecryptCbc(const Bytes& key, const Bytes& iv, const unsigned char* data, size_t size);

 private:
  std::optional<Bytes> key_;
  Bytes iv_;
};

// Standard Base64 with padding; decoding accepts what .NET accepts (padding
// required, white space ignored) and fails on anything else.
std::string Base64Encode(const Bytes& bytes);
std::optional<Bytes> Base64Decode(std::string_view text);

}  // namespace SorvaHot
