#include "bridge/HybridDuplicate.h"

#include <filesystem>
#include <random>
#include <vector>

#include "bridge/IdentityCipher.h"
#include "bridge/IdentityFiles.h"
#include "platform/engine/Application.h"
#include "platform/engine/PlayerPrefs.h"

namespace SorvaHybrid {

using namespace SorvaHot;
using Platform::PlayerPrefs;

namespace {

constexpr const char* USER_FILE = "uvid.bin";
constexpr const char* TUNNEL_FILE = "tunnel";
constexpr const char* USING_TUNNEL_KEY = "UsingTunnel";
constexpr const char* LEGACY_AUTH_KEY = "AuthKey";

IdentityCipher& Cipher() {
  static IdentityCipher cipher;
  return cipher;
}

struct Cache {
  std::string deviceId;
  std::optional<std::string> userId;
};
Cache& C() {
  static Cache c;
  return c;
}

std::string Folder() { return Platform::Application::persistentDataPath(); }
std::string PathOf(const char* name) { return IdentityFiles::Join(Folder(), name); }
bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

std::vector<std::string> SplitNonEmpty(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

Outcome<std::string> EncryptToBase64(IdentityCipher& cipher, const std::string& text) {
  auto r = cipher.Encrypt(Bytes(text.begin(), text.end()));
  if (!r) return Outcome<std::string>::Failure(r.error);
  return Outcome<std::string>::Success(Base64Encode(r.value));
}

IdentityFiles::DeviceIdSteps Steps() {
  return {[](const std::string& p) { return HybridDuplicate::LoadFromFile(p); },
          [](const std::string& p, const std::string& c) { HybridDuplicate::SaveToFile(p, c); },
          {}};
}

}  // namespace

Outcome<std::string> HybridDuplicate::GetDeviceId() { return IdentityFiles::GetDeviceId(C().deviceId, Folder(), Steps()); }

void HybridDuplicate::SaveDeviceId() { IdentityFiles::SaveDeviceId(C().deviceId, Folder(), Steps()); }

std::optional<std::string> HybridDuplicate::GetUserId() {
  if (C().userId && !C().userId->empty()) return C().userId;
  const std::string file = PathOf(USER_FILE);
  if (Exists(file)) C().userId = ExtractUID(LoadFromFile(file));
  return C().userId;
}

std::string HybridDuplicate::ExtractUID(const std::string& key) {
  if (key.empty()) return "";
  auto parts = SplitNonEmpty(key);
  if (parts.size() < 2) return "";
  for (char c : parts[1])
    if (c >= '0' && c <= '9') return parts[1];
  return "-1";
}

std::string HybridDuplicate::ExtractAuthKey(const std::string& key) {
  if (key.empty()) return "";
  auto parts = SplitNonEmpty(key);
  return parts.empty() ? "" : parts[0];
}

std::string HybridDuplicate::GetSavedFakeAuthKey() {
  const std::string file = PathOf(USER_FILE);
  return Exists(file) ? ExtractAuthKey(LoadFromFile(file)) : "";
}

std::string HybridDuplicate::GetRandomFakeAuthKey() {
  static const char kSymbols[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::mt19937 rng{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, 35);
  std::string out;
  for (int group : {8, 4, 4, 4, 12}) {
    if (!out.empty()) out.push_back('-');
    for (int i = 0; i < group; ++i) out.push_back(kSymbols[pick(rng)]);
  }
  return out;
}

bool HybridDuplicate::WriteTunnel(const std::string& authKey) {
  auto text = CryptoHelper_AES_Duplicate::EncryptString(authKey);
  return text && SaveToFile(PathOf(TUNNEL_FILE), text.value);
}

Outcome<std::string> HybridDuplicate::GetAuthKey() {
  const std::string legacy = ExtractAuthKey(PlayerPrefs::GetString(LEGACY_AUTH_KEY, ""));
  if (!legacy.empty()) {
    // An earlier install kept the key in the clear: move it into "tunnel".
    // Until that write succeeds the preference stays, so the key is kept.
    if (WriteTunnel(legacy)) {
      PlayerPrefs::SetString(USING_TUNNEL_KEY, "1");
      PlayerPrefs::DeleteKey(LEGACY_AUTH_KEY);
      PlayerPrefs::Save();
    }
    return Outcome<std::string>::Success(legacy);
  }
  const std::string tunnel = PathOf(TUNNEL_FILE);
  if (Exists(tunnel)) return DecryptString(ExtractAuthKey(LoadFromFile(tunnel)));
  if (PlayerPrefs::GetString(USING_TUNNEL_KEY, "") == "1") return Outcome<std::string>::Success("");
  const std::string user = PathOf(USER_FILE);
  if (Exists(user)) return Outcome<std::string>::Success(ExtractAuthKey(LoadFromFile(user)));
  return Outcome<std::string>::Success("");
}

bool HybridDuplicate::SaveAuthKey(const std::string& authKey, const std::string& uid) {
  if (authKey.empty()) return false;
  const std::optional<std::string> oldUid = GetUserId();
  std::string decoy = GetSavedFakeAuthKey();
  if (decoy.empty() || decoy == authKey || oldUid != uid) decoy = GetRandomFakeAuthKey();
  // The key goes first: if it cannot be stored nothing else changes, and
  // the previous login stays readable.
  if (!WriteTunnel(authKey)) return false;
  C().userId = uid;
  const bool userSaved = SaveToFile(PathOf(USER_FILE), decoy + ";" + uid);
  PlayerPrefs::SetString(USING_TUNNEL_KEY, "1");
  PlayerPrefs::DeleteKey(LEGACY_AUTH_KEY);
  const bool prefsSaved = PlayerPrefs::Save();
  return userSaved && prefsSaved;
}

Outcome<Bytes> HybridDuplicate::Encrypt(const Bytes& buffer) { return Cipher().Encrypt(buffer); }
Outcome<Bytes> HybridDuplicate::Decrypt(const Bytes& buffer) { return Cipher().Decrypt(buffer); }

Outcome<std::string> HybridDuplicate::EncryptString(const std::string& unencrypted) { return EncryptToBase64(Cipher(), unencrypted); }

Outcome<std::string> HybridDuplicate::DecryptString(const Bytes& encrypted) {
  auto r = Decrypt(encrypted);
  if (!r) return Outcome<std::string>::Failure(r.error);
  return Outcome<std::string>::Success(std::string(r.value.begin(), r.value.end()));
}

Outcome<std::string> HybridDuplicate::DecryptString(const std::string& encrypted) {
  auto bytes = Base64Decode(encrypted);
  if (!bytes) return Outcome<std::string>::Failure("FormatException: The input is not a valid Base-64 string.");
  return DecryptString(*bytes);
}

Bytes HybridDuplicate::ShowKey() { return Cipher().Key(); }
Bytes HybridDuplicate::GenerateIV() { return Cipher().GenerateIV(); }

Outcome<Bytes> HybridDuplicate::EncryptStringToBytes_Aes(const std::optional<std::string>& plainText, const std::optional<Bytes>& Key,
                                                         const std::optional<Bytes>& IV) {
  if (!plainText || plainText->empty()) return Outcome<Bytes>::Failure("ArgumentNullException: plainText");
  if (!Key || Key->empty()) return Outcome<Bytes>::Failure("ArgumentNullException: Key");
  if (!IV || IV->empty()) return Outcome<Bytes>::Failure("ArgumentNullException: IV");
  return IdentityCipher::EncryptCbc(*Key, *IV, *plainText);
}

Outcome<std::string> HybridDuplicate::EncryptByUserPassword(const std::string& unencrypted, const std::string& password) {
  const Bytes key(password.begin(), password.end());
  if (key.size() != 16 && key.size() != 24 && key.size() != 32)
    return Outcome<std::string>::Failure("CryptographicException: Specified key is not a valid size for this algorithm.");
  auto r = EncryptStringToBytes_Aes(unencrypted, key, GenerateIV());
  if (!r) return Outcome<std::string>::Failure(r.error);
  return Outcome<std::string>::Success(Base64Encode(r.value));
}

std::string HybridDuplicate::LoadFromFile(const std::string& filePath) { return IdentityFiles::Read(filePath).value_or(""); }
bool HybridDuplicate::SaveToFile(const std::string& filePath, const std::string& content) { return IdentityFiles::Write(filePath, content); }

void HybridDuplicate::UpdateConversionValue(int) {}
void HybridDuplicate::RegisterAppForAdNetworkAttribution() {}

namespace {
IdentityCipher& HelperCipher() {
  static IdentityCipher cipher;
  return cipher;
}
}  // namespace

Outcome<Bytes> CryptoHelper_AES_Duplicate::Encrypt(const Bytes& buffer) { return HelperCipher().Encrypt(buffer); }

Outcome<std::string> CryptoHelper_AES_Duplicate::EncryptString(const std::string& unencrypted) {
  return EncryptToBase64(HelperCipher(), unencrypted);
}

}  // namespace SorvaHybrid
