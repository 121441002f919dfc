#pragma once
// JSON arrays on top of the record mapping (nlohmann's to_json/from_json for
// T). Pass Json = nlohmann::ordered_json for records whose fields must keep
// their declaration order.
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace SorvaHot {

class JsonHelper {
 public:
  template <class T>
  struct Wrapper {
    std::vector<T> array;
  };

  // Reads a bare JSON array by wrapping it as {"array": <json>}. nullopt
  // with *error set when the text or an element does not map.
  template <class T, class Json = nlohmann::json>
  static std::optional<std::vector<T>> GetJsonArray(std::string_view json, std::string* error = nullptr) {
    try {
      const std::string wrapped = "{\"array\": " + std::string(json) + "}";
      Wrapper<T> w;
      w.array = Json::parse(wrapped).at("array").template get<std::vector<T>>();
      return std::move(w.array);
    } catch (const std::exception& e) {
      if (error) *error = e.what();
      return std::nullopt;
    }
  }

  // The flat arrays that stand side by side in an outer array, e.g.
  // [["k1","v1"],["k2","v2"]]. Elements of the outer array that are not
  // arrays are passed over. Any failure (a text that is not a JSON array,
  // an element that does not map to T) gives an empty result; nothing is
  // logged.
  template <class T, class Json = nlohmann::json>
  static std::vector<std::vector<T>> GetJsonArrays(std::string_view json) {
    try {
      const Json outer = Json::parse(json);
      if (!outer.is_array()) return {};
      std::vector<std::vector<T>> result;
      for (const auto& inner : outer)
        if (inner.is_array()) result.push_back(inner.template get<std::vector<T>>());
      return result;
    } catch (const std::exception&) {
      return {};
    }
  }

  // "[" + each item's JSON, joined by "," with no spaces + "]". nullopt with
  // *error set when an item does not map.
  template <class T, class Json = nlohmann::json>
  static std::optional<std::string> ToJsonArray(const std::vector<T>& array, std::string* error = nullptr) {
    try {
      std::string out = "[";
      for (size_t i = 0; i < array.size(); ++i) {
        if (i > 0) out += ",";
        out += Json(array[i]).dump();
      }
      return out + "]";
    } catch (const std::exception& e) {
      if (error) *error = e.what();
      return std::nullopt;
    }
  }
};

}  // namespace SorvaHot
