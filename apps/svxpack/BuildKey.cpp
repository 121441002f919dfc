/*
 * Picks one source for the two base64 texts and hands both to one decoder, so a key file and the
 * environment meet the same final check. A key file that fails is an error in itself; the
 * environment is not tried after it.
 */
#include "apps/svxpack/BuildKey.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/engine/FileUtil.h"

namespace SorvaBuild {

std::optional<SorvaHybrid::DataCipherKeys> LoadBuildKey(const std::string& keyFile, std::string* error) {
  std::string key, iv, source;
  if (!keyFile.empty()) {
    source = "key file " + keyFile;
    auto text = Platform::FileUtil::ReadAll(keyFile);
    if (!text) {
      *error = "cannot read " + source;
      return std::nullopt;
    }
    // With exceptions off, broken JSON gives a discarded value, which is no object, so it ends in
    // the same message as a wrong shape.
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object() || !j.contains("_dataKey") || !j["_dataKey"].is_string() || !j.contains("_dataIV") ||
        !j["_dataIV"].is_string()) {
      *error = source + " is not a JSON object with the texts \"_dataKey\" and \"_dataIV\"";
      return std::nullopt;
    }
    key = j["_dataKey"].get<std::string>();
    iv = j["_dataIV"].get<std::string>();
  } else {
    const char* k = std::getenv(kKeyEnv);
    const char* v = std::getenv(kIvEnv);
    if (!k || !v) {
      *error = std::string("no build key: give --key-file FILE or set ") + kKeyEnv + " and " + kIvEnv;
      return std::nullopt;
    }
    source = std::string("the environment (") + kKeyEnv + ", " + kIvEnv + ")";
    key = k;
    iv = v;
  }
  auto keys = SorvaHybrid::DataCipherKeys::FromBase64(key, iv);
  if (!keys) *error = "the build key in " + source + " is not base64 of 32 key bytes and 16 vector bytes";
  return keys;
}

}  // namespace SorvaBuild
