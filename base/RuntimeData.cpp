/*
 * Loads the build configuration record from a built-in JSON resource and answers the static
 * getters from it. A getter goes through Record to Instance, which parses the resource under
 * g_mutex when nothing is loaded, and then copies the value out of the shared record. Parse starts
 * from a record holding the defaults and lets the Read overloads replace what the JSON supplies in
 * the right type. The engine version code comes from the platform instead and has its own cache,
 * which Unload leaves alone.
 */
#include "base/RuntimeData.h"

#include <limits>
#include <mutex>

#include <nlohmann/json.hpp>

#include "base/CustomExpression.h"
#include "base/Format.h"
#include "base/Util.h"
#include "platform/engine/Application.h"
#include "platform/engine/Console.h"
#include "platform/engine/Resources.h"

namespace SorvaBuild {
namespace {

// Guards the three variables below. It is not recursive and Instance locks it, so no code may hold
// it while calling Instance or a getter.
std::mutex g_mutex;
// Shared, so a reader that already holds the record can finish with it after Unload resets this
// pointer.
std::shared_ptr<const RuntimeData> _instance;
std::string g_engineVersionCode;  // RuntimeEngineVersion's cache
bool g_missingReported = false;

void WrongType(std::string_view field) {
  Platform::Console::Warning(SorvaHot::Format("RuntimeData: \"{0}\" has the wrong type; its default is used", field));
}

void Read(const nlohmann::json& j, std::string_view field, std::string& out) {
  auto it = j.find(field);
  if (it == j.end()) return;
  if (it->is_string()) out = it->get<std::string>();
  else WrongType(field);
}
void Read(const nlohmann::json& j, std::string_view field, bool& out) {
  auto it = j.find(field);
  if (it == j.end()) return;
  if (it->is_boolean()) out = it->get<bool>();
  else WrongType(field);
}
void Read(const nlohmann::json& j, std::string_view field, std::int32_t& out) {
  auto it = j.find(field);
  if (it == j.end()) return;
  // Large values are refused while still unsigned: 18446744073709551615 read as int64 would become
  // -1 and pass the range check below. 1.5 and 20480.0 are floats in JSON terms and count as the
  // wrong type.
  if (it->is_number_integer() && !(it->is_number_unsigned() && it->get<std::uint64_t>() > std::numeric_limits<std::int32_t>::max())) {
    const auto v = it->get<std::int64_t>();
    if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
      out = static_cast<std::int32_t>(v);
      return;
    }
  }
  WrongType(field);
}
void Read(const nlohmann::json& j, std::string_view field, std::vector<std::string>& out) {
  auto it = j.find(field);
  if (it == j.end()) return;
  // All or nothing: ["a", 2] leaves the default list, not one with just "a". An empty array is
  // accepted.
  bool ok = it->is_array();
  for (size_t i = 0; ok && i < it->size(); ++i) ok = (*it)[i].is_string();
  if (ok) out = it->get<std::vector<std::string>>();
  else WrongType(field);
}

// The first match of ([0-9]+\.[0-9]+\.[0-9]+) in the text, dots removed.
// A digit run is followed by "." or ends the match, so from each start the
// match is fixed; the leftmost start that matches wins.
std::optional<std::string> FirstThreeNumbers(std::string_view s) {
  auto digit = [&](size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
  // With "1.2x3.4.5", start 0 takes 1 and 2 and fails at the x, starts 1 to 3 fail too, and start
  // 4 yields "345". The text is built anew for each start, so the digits of a failed try are
  // dropped.
  for (size_t start = 0; start < s.size(); ++start) {
    std::string out;
    size_t i = start;
    bool ok = true;
    for (int part = 0; part < 3 && ok; ++part) {
      if (part > 0) ok = i < s.size() && s[i++] == '.';
      if (ok) ok = digit(i);
      while (ok && digit(i)) out.push_back(s[i++]);
    }
    if (ok) return out;
  }
  return std::nullopt;
}

// The record, or nullptr after reporting (once) that there is none.
std::shared_ptr<const RuntimeData> Record() {
  // Called before the lock is taken, since Instance locks the same mutex.
  auto r = RuntimeData::Instance();
  if (!r) {
    std::lock_guard lock(g_mutex);
    if (!g_missingReported) {
      g_missingReported = true;
      Platform::Console::Error(SorvaHot::Format(
          "RuntimeData: no build configuration record (built-in resource \"{0}\" missing or unreadable); defaults are used",
          Util::RUNTIMEDATA_FILENAME));
    }
  }
  return r;
}

}  // namespace

std::shared_ptr<const RuntimeData> RuntimeData::Parse(std::string_view json) {
  nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return nullptr;
  auto r = std::make_shared<RuntimeData>();
// Expands to Read(j, "_version", r->_version) and so on. The member's name is the JSON key, so
// renaming a member changes the key it is read from.
#define SORVA_RUNTIMEDATA_READ(Property, field) Read(j, #field, r->field);
  SORVA_RUNTIMEDATA_TEXTS(SORVA_RUNTIMEDATA_READ)
#undef SORVA_RUNTIMEDATA_READ
  Read(j, "_releaseBranch", r->_releaseBranch);
  Read(j, "_wiFiDownloadLimit", r->_wiFiDownloadLimit);
  Read(j, "_cellDownloadLimit", r->_cellDownloadLimit);
  Read(j, "_serverSSOUrls", r->_serverSSOUrls);
  Read(j, "_supportArab", r->_supportArab);
  return r;
}

std::shared_ptr<const RuntimeData> RuntimeData::Instance() {
  std::lock_guard lock(g_mutex);
  if (!_instance) {
    if (auto bytes = Platform::Resources::LoadBytes(std::string(Util::RUNTIMEDATA_FILENAME))) _instance = Parse(*bytes);
    if (_instance) g_missingReported = false;
  }
  return _instance;
}

void RuntimeData::Unload() {
  std::lock_guard lock(g_mutex);
  _instance.reset();
}

#define SORVA_RUNTIMEDATA_DEFINE(Property, field) \
  std::string RuntimeData::Property() {           \
    auto r = Record();                            \
    return r ? r->field : std::string();          \
  }
SORVA_RUNTIMEDATA_TEXTS(SORVA_RUNTIMEDATA_DEFINE)
#undef SORVA_RUNTIMEDATA_DEFINE

bool RuntimeData::ReleaseBranch() {
  auto r = Record();
  return r ? r->_releaseBranch : false;
}
std::int32_t RuntimeData::WiFiDownloadLimit() {
  auto r = Record();
  // The fallback is taken from a fresh record, which keeps the member initialiser the one place
  // that holds the default.
  return r ? r->_wiFiDownloadLimit : RuntimeData()._wiFiDownloadLimit;
}
std::int32_t RuntimeData::CellDownloadLimit() {
  auto r = Record();
  return r ? r->_cellDownloadLimit : RuntimeData()._cellDownloadLimit;
}
std::vector<std::string> RuntimeData::ServerSSOUrls() {
  auto r = Record();
  return r ? r->_serverSSOUrls : std::vector<std::string>();
}
bool RuntimeData::SupportArab() {
  auto r = Record();
  return r ? r->_supportArab : false;
}

std::optional<std::string> RuntimeData::RuntimeEngineVersion() {
  {
    // Locked for the cache check and again for the store but not in between, so two early callers
    // may both compute the code.
    std::lock_guard lock(g_mutex);
    if (!g_engineVersionCode.empty()) return g_engineVersionCode;
  }
  auto digits = FirstThreeNumbers(Platform::Application::unityVersion());
  if (!digits) return std::nullopt;
  auto code = CustomExpression::FromString(*digits);
  if (!code) return std::nullopt;
  std::lock_guard lock(g_mutex);
  g_engineVersionCode = code->ToString();
  return g_engineVersionCode;
}

std::optional<std::string> RuntimeData::LocalCustomResSubFolder() {
  auto code = RuntimeEngineVersion();
  if (!code) return std::nullopt;
  return CustomResSubFolder() + "_" + *code;
}

}  // namespace SorvaBuild
