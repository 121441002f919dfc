/*
 * Turns probe reply text into records and records into one line of text. Both Parse functions
 * share a helper that yields a JSON object or nothing, then read field by field into a record that
 * starts with its defaults. Print writes the fields in a fixed order, with a substitute for an
 * absent optional.
 */
#include "netprobe/RespondObject.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "base/Format.h"
#include "base/JsonField.h"

namespace {

using nlohmann::json;

using SorvaHot::JsonField::Read;

std::optional<json> ParseObject(const std::string& text) {
  // With exceptions off, malformed text comes back as a discarded value; valid JSON that is no
  // object, such as [1] or 5, is turned down too.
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
  // An absent list and an empty one print alike; a list of a and b prints as a,b.
  if (bd_url_list && !bd_url_list->empty()) {
    for (size_t i = 0; i < bd_url_list->size(); ++i) list += (i ? "," : "") + (*bd_url_list)[i];
  } else {
    list = "[EMPTY]";
  }
  return SorvaHot::Format("action={0} succ={1} err={2} err_t={3} bundleUrlList={4} dma={5} is_enc={6}", action,
                          Bool(succ), err, err_t, list, Bool(dma), Bool(is_enc));
}

}  // namespace SorvaHybrid
