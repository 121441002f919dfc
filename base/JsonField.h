#pragma once
// One member of a server's JSON reply, read by exact name into a field that
// keeps its default unless the member holds a value of the field's type: a
// boolean for bool, an integer in range for an integral field (a number
// outside the range keeps the default), a string for an optional string, an
// array for a list (an element that is not a string becomes "" in a list of
// strings and no value in a list of optional strings).
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace SorvaHot::JsonField {

template <class T>
void Read(const nlohmann::json& j, const char* name, T& out) {
  auto it = j.find(name);
  if (it == j.end() || it->is_null()) return;
  if constexpr (std::is_same_v<T, bool>) {
    if (it->is_boolean()) out = it->template get<bool>();
  } else if constexpr (std::is_integral_v<T>) {
    // Unsigned first: read as int64_t, 18446744073709551615 would be -1.
    if (it->is_number_unsigned()) {
      const auto v = it->template get<std::uint64_t>();
      if (std::in_range<T>(v)) out = static_cast<T>(v);
    } else if (it->is_number_integer()) {
      const auto v = it->template get<std::int64_t>();
      if (std::in_range<T>(v)) out = static_cast<T>(v);
    }
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    if (it->is_string()) out = it->template get<std::string>();
  } else {
    using List = typename T::value_type;
    using Element = typename List::value_type;
    static_assert(std::is_same_v<Element, std::string> || std::is_same_v<Element, std::optional<std::string>>);
    if (!it->is_array()) return;
    List list;
    for (const auto& e : *it) {
      if (e.is_string()) {
        list.emplace_back(e.template get<std::string>());
      } else {
        list.emplace_back(Element());
      }
    }
    out = std::move(list);
  }
}

}  // namespace SorvaHot::JsonField
