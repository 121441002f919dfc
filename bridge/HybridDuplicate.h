#pragma once
// The identity store: device id, user id and auth key across launches.
//   "dvid.bin"  the device id (whole file)
//   "uvid.bin"  "<decoy auth key>;<user id>"
//   "tunnel"    Base64 of IV + AES ciphertext of the auth key
// in the persistent data folder, each written by temporary file and rename
// with mode 0600; preferences "DeviceId", "UsingTunnel" and the legacy
// "AuthKey". The auth key lives only in "tunnel": a legacy "AuthKey"
// preference is moved there when read. Nothing here logs an id or a key.
// Main thread only.
#include <optional>
#include <string>

#include "base/Bytes.h"
#include "bridge/Outcome.h"

namespace SorvaHybrid {

using SorvaHot::Bytes;
using SorvaHot::Outcome;

class HybridDuplicate {
 public:
  HybridDuplicate() = delete;

  // Fails when the Android layer's device-id call fails.
  static Outcome<std::string> GetDeviceId();
  // nullopt when no user id is stored.
  static std::optional<std::string> GetUserId();
  // "" when none; fails when "tunnel" is empty, not Base64 or does not decrypt.
  static Outcome<std::string> GetAuthKey();
  // Stores a new auth key and user id. An empty key does nothing. True once
  // both are stored; when the encrypted key cannot be written the previous
  // state is left as it was, so the stored login is never lost.
  static bool SaveAuthKey(const std::string& authKey, const std::string& uid);

  static Outcome<Bytes> Encrypt(const Bytes& buffer);
  static Outcome<Bytes> Decrypt(const Bytes& buffer);
  static Outcome<std::string> EncryptString(const std::string& unencrypted);
  static Outcome<std::string> DecryptString(const Bytes& encrypted);
  static Outcome<std::string> DecryptString(const std::string& encrypted);
  static Bytes ShowKey();
  static Bytes GenerateIV();
  // The ciphertext alone; fails naming the first missing or empty argument.
  static Outcome<Bytes> EncryptStringToBytes_Aes(const std::optional<std::string>& plainText, const std::optional<Bytes>& Key,
                                                 const std::optional<Bytes>& IV);
  // Base64 of the ciphertext under the password's bytes as key (16, 24 or
  // 32 bytes) and a fresh IV that is not part of the result.
  static Outcome<std::string> EncryptByUserPassword(const std::string& unencrypted, const std::string& password);

  static std::string LoadFromFile(const std::string& filePath);
  // False when it could not be written (the old file is then untouched).
  static bool SaveToFile(const std::string& filePath, const std::string& content);

  // Attribution hooks of the other platform: no effect here.
  static void UpdateConversionValue(int value);
  static void RegisterAppForAdNetworkAttribution();
  static bool IOSOver14() { return false; }

 private:
  static std::string ExtractAuthKey(const std::string& key);
  static std::string ExtractUID(const std::string& key);
  static std::string GetSavedFakeAuthKey();
  static std::string GetRandomFakeAuthKey();
  static void SaveDeviceId();
  static bool WriteTunnel(const std::string& authKey);
};

// The same cipher, key and output form as HybridDuplicate's, with a cipher
// object of its own.
class CryptoHelper_AES_Duplicate {
 public:
  CryptoHelper_AES_Duplicate() = delete;
  static Outcome<std::string> EncryptString(const std::string& unencrypted);
  static Outcome<Bytes> Encrypt(const Bytes& buffer);
};

}  // namespace SorvaHybrid
