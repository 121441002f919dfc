/*
 * Loads two text settings from a JSON resource on first use and serves copies of them from a cache
 * guarded by a mutex.
 */
#include "bridge/BridgeSettings.h"

#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/engine/Console.h"
#include "platform/engine/Resources.h"

namespace SorvaHot {
namespace {

struct Values {
  std::string identityKey;
  std::string attributionHost;
};

std::mutex g_mutex;
std::optional<Values> g_values;

// A value that is not a string reads like a missing key.
std::string Text(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Values Load() {
  Values v;
  auto bytes = Platform::Resources::LoadBytes("BridgeSettings");
  if (!bytes) return v;
  auto j = nlohmann::json::parse(*bytes, nullptr, false);
  if (!j.is_object()) {
    Platform::Console::Error("BridgeSettings is not a JSON object");
    return v;
  }
  v.identityKey = Text(j, "_identityKey");
  v.attributionHost = Text(j, "_attributionHost");
  return v;
}

Values Get() {
  // Held during the load as well, so threads that race for the first read load once.
  std::lock_guard lock(g_mutex);
  // Empty results are cached too: a missing or malformed resource is not tried again until Unload.
  if (!g_values) g_values = Load();
  return *g_values;
}

}  // namespace

std::string BridgeSettings::IdentityKey() { return Get().identityKey; }
std::string BridgeSettings::AttributionHost() { return Get().attributionHost; }
void BridgeSettings::Unload() {
  std::lock_guard lock(g_mutex);
  g_values.reset();
}

}  // namespace SorvaHot
