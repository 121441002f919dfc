/*
 * Writes the attribution record as JSON text and reads it back. Reading goes through the Take
 * overloads, which touch a field just when its key holds a fitting type, so the struct's defaults
 * show through otherwise.
 */
#include "bridge/AppsFlyerJsonData.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace SorvaHot {
namespace {

void Take(const nlohmann::json& j, const char* key, std::string& out) {
  if (auto it = j.find(key); it != j.end() && it->is_string()) out = it->get<std::string>();
}
void Take(const nlohmann::json& j, const char* key, std::int32_t& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_integer()) return;
  const auto v = it->get<std::int64_t>();
  // An out-of-range number is dropped, not wrapped: 3000000000 leaves the field as it was.
  if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) out = static_cast<std::int32_t>(v);
}

}  // namespace

std::string AppsFlyerJsonData::ToJson() const {
  // ordered_json keeps insertion order; the plain json type would sort the keys.
  nlohmann::ordered_json j;
  j["af_status"] = af_status;
  j["media_source"] = media_source;
  j["sorva_u_id"] = sorva_u_id;
  j["act"] = act;
  j["err"] = err;
  j["ext"] = ext;
  j["appsflyerId"] = appsflyerId;
  return j.dump();
}

std::optional<AppsFlyerJsonData> AppsFlyerJsonData::FromJson(std::string_view json) {
  // With exceptions off, bad text gives a discarded value, which fails the object test below.
  auto j = nlohmann::json::parse(json, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  AppsFlyerJsonData d;
  Take(j, "af_status", d.af_status);
  Take(j, "media_source", d.media_source);
  Take(j, "sorva_u_id", d.sorva_u_id);
  Take(j, "act", d.act);
  Take(j, "err", d.err);
  Take(j, "ext", d.ext);
  Take(j, "appsflyerId", d.appsflyerId);
  return d;
}

}  // namespace SorvaHot
