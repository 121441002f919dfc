#include "netprobe/RespondObject.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "base/Format.h"

namespace {

using nlohmann::json;

// Reads member <name> into <out> when present with a fitting type; a number
// outside the field's range leaves the default.
template <class T>
void Read(const json& j, const char* name, T& out) {
  auto it = j.find(name);
  if (it == j.end() || it->is_null()) return;
  if constexpr (std::is_same_v<T, bool>) {
    if (it->is_boolean()) out = it->get<bool>();
  } else if constexpr (std::is_integral_v<T>) {
    // Unsigned first: read as int64_t, 18446744073709551615 would be -1.
    if (it->is_number_unsigned()) {
      const auto v = it->get<uint64_t>();
      if (std::in_range<T>(v)) out = static_cast<T>(v);
    } else if (it->is_number_integer()) {
      const auto v = it->get<int64_t>();
      if (std::in_range<T>(v)) out = static_cast<T>(v);
    }
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    if (it->is_string()) out = it->get<std::string>();
  } else {
    if (it->is_array()) {
      std::vector<std::string> list;
      for (auto& e : *it) list.push_back(e.is_string() ? e.get<std::string>() : std::string());
      out = std::move(list);
    }
  }
}

std::optional<json> ParseObject(const std::string& text) {
  json j = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

const char* Bool(bool b) { return b ? "True" : "False"; }

}  // namespace

namespace SorvaHot::SSOTester {

std::optional<RespondObject> RespondObject::Parse(const std::string& text) {
  auto j = ParseObject(text);
  if (!j) return std::nullopt;
  RespondObject r;
  Read(*j, "action", r.action);
  Read(*j, "succ", r.succ);
  Read(*j, "err", r.err);
  Read(*j, "err_t", r.err_t);
  Read(*j, "ip", r.ip);
  Read(*j, "is_enc", r.is_enc);
  return r;
}

std::string RespondObject::Print() const {
  return SorvaHot::Format("action={0} succ={1} err={2} err_t={3} ip={4} is_enc={5}", action, Bool(succ), err, err_t,
                          ip.value_or(""), Bool(is_enc));
}

}  // namespace SorvaHot::SSOTester

namespace SorvaHybrid {

std::optional<RespondObjectCDN> RespondObjectCDN::Parse(const std::string& text) {
  auto j = ParseObject(text);
  if (!j) return std::nullopt;
  RespondObjectCDN r;
  Read(*j, "action", r.action);
  Read(*j, "succ", r.succ);
  Read(*j, "err", r.err);
  Read(*j, "err_t", r.err_t);
  Read(*j, "bd_url_list", r.bd_url_list);
  Read(*j, "dma", r.dma);
  Read(*j, "is_enc", r.is_enc);
  return r;
}

std::string RespondObjectCDN::Print() const {
  std::string list;
  if (bd_url_list && !bd_url_list->empty()) {
    for (size_t i = 0; i < bd_url_list->size(); ++i) list += (i ? "," : "") + (*bd_url_list)[i];
  } else {
    list = "[EMPTY]";
  }
  return SorvaHot::Format("action={0} succ={1} err={2} err_t={3} bundleUrlList={4} dma={5} is_enc={6}", action,
                          Bool(succ), err, err_t, list, Bool(dma), Bool(is_enc));
}

}  // namespace SorvaHybrid
