#include "bridge/IdentityFiles.h"

#include <filesystem>

#include <uuid/uuid.h>

#include "bridge/AndroidLayer.h"
#include "platform/engine/FileUtil.h"
#include "platform/engine/PlayerPrefs.h"

namespace SorvaHot::IdentityFiles {

std::string Join(const std::string& folder, const std::string& name) { return (std::filesystem::path(folder) / name).string(); }

std::optional<std::string> Read(const std::string& path, std::string* error) {
  auto text = Platform::FileUtil::ReadAll(path);
  if (!text) {
    if (error) *error = "IOException: could not read " + path;
    return std::nullopt;
  }
  if (text->rfind("\xEF\xBB\xBF", 0) == 0) text->erase(0, 3);
  return text;
}

bool Write(const std::string& path, const std::string& content, std::string* error) {
  return Platform::FileUtil::WriteAtomic(path, content, 0600, error);
}

std::string NewGuid() {
  uuid_t id;
  uuid_generate_random(id);
  char text[37];
  uuid_unparse_lower(id, text);
  return text;
}

void SaveDeviceId(const std::string& id, const std::string& folder, const DeviceIdSteps& steps) {
  steps.save(Join(folder, DEVICE_FILE), id);
  Platform::PlayerPrefs::SetString(DEVICE_ID_KEY, id);
  Platform::PlayerPrefs::Save();
}

Outcome<std::string> GetDeviceId(std::string& cache, const std::string& folder, const DeviceIdSteps& steps) {
  if (!cache.empty()) return Outcome<std::string>::Success(cache);
  const std::string file = Join(folder, DEVICE_FILE);
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    cache = steps.load(file);
    if (steps.console) steps.console("Read DID " + cache);
    if (!cache.empty()) return Outcome<std::string>::Success(cache);
  }
  cache = Platform::PlayerPrefs::GetString(DEVICE_ID_KEY, "");
  if (!cache.empty()) return Outcome<std::string>::Success(cache);
  auto fromJava = AndroidLayer::GetDeviceID();
  if (!fromJava) return fromJava;
  cache = fromJava.value;
  if (cache.empty()) {
    cache = NewGuid();
    if (steps.console) steps.console("Create DID " + cache);
  }
  SaveDeviceId(cache, folder, steps);
  return Outcome<std::string>::Success(cache);
}

}  // namespace SorvaHot::IdentityFiles
