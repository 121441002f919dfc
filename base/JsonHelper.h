#pragma once
// JSON arrays on top of the record mapping (nlohmann's to_json/from_json for
// T). The ordered form is the default, so records keep the declaration order
// of their fields as the record mapping writes them; pass Json =
// nlohmann::json for records mapped only onto that form.
//
// Numbers map onto a numeric T only when they fit: an integer element must be
// an integer in T's range (1.5, 1e10 for a 32-bit T and true do not map), a
// floating element a number T can hold.
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace SorvaHot {

class JsonHelper {
 public:
  template <class T>
  struct Wrapper {
    std::vector<T> array;
  };

  // Reads a bare JSON array (the text must be exactly one array). nullopt
  // with *error set when the text or an element does not map.
  template <class T, class Json = nlohmann::ordered_json>
  static std::optional<std::vector<T>> GetJsonArray(std::string_view json, std::string* error = nullptr) {
    try {
      Wrapper<T> w;
      w.array = ArrayOf<T>(Json::parse(json));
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
  template <class T, class Json = nlohmann::ordered_json>
  static std::vector<std::vector<T>> GetJsonArrays(std::string_view json) {
    try {
      const Json outer = Json::parse(json);
      if (!outer.is_array()) return {};
      std::vector<std::vector<T>> result;
      for (const auto& inner : outer)
        if (inner.is_array()) result.push_back(ArrayOf<T>(inner));
      return result;
    } catch (const std::exception&) {
      return {};
    }
  }

  // "[" + each item's JSON, joined by "," with no spaces + "]". nullopt with
  // *error set when an item does not map.
  template <class T, class Json = nlohmann::ordered_json>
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

 private:
  template <class T, class Json>
  static std::vector<T> ArrayOf(const Json& j) {
    if (!j.is_array()) throw std::invalid_argument("not a JSON array: " + j.dump());
    std::vector<T> out;
    out.reserve(j.size());
    for (const auto& element : j) out.push_back(ElementAs<T>(element));
    return out;
  }

  // nlohmann converts any number (and a boolean) to any arithmetic type by a
  // plain cast: 1.5 becomes 1 and 1e10 overflows an int. Map only values
  // that T holds exactly.
  template <class T, class Json>
  static T ElementAs(const Json& j) {
    if constexpr (std::is_same_v<T, bool>) {
      if (!j.is_boolean()) throw std::invalid_argument("not a boolean: " + j.dump());
      return j.template get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
      if (j.is_number_unsigned()) {
        const auto v = j.template get<std::uint64_t>();
        if (std::in_range<T>(v)) return static_cast<T>(v);
      } else if (j.is_number_integer()) {
        const auto v = j.template get<std::int64_t>();
        if (std::in_range<T>(v)) return static_cast<T>(v);
      } else if (j.is_number_float()) {
        // Powers of two, so both bounds are exact doubles.
        const double v = j.template get<double>();
        const double end = std::ldexp(1.0, std::numeric_limits<T>::digits);
        const double low = std::is_signed_v<T> ? -end : 0.0;
        if (std::isfinite(v) && std::trunc(v) == v && v >= low && v < end) return static_cast<T>(v);
      }
      throw std::out_of_range("not an integer in the element type's range: " + j.dump());
    } else if constexpr (std::is_floating_point_v<T>) {
      if (!j.is_number()) throw std::invalid_argument("not a number: " + j.dump());
      const double v = j.template get<double>();
      if (std::isfinite(v) && std::fabs(v) > static_cast<double>(std::numeric_limits<T>::max()))
        throw std::out_of_range("number out of the element type's range: " + j.dump());
      return static_cast<T>(v);
    } else {
      return j.template get<T>();
    }
  }
};

}  // namespace SorvaHot
