#pragma once
// The one formatter for texts with numbered placeholders, "{0}", "{1}", ...
// Everybody builds such texts with Format(), so a specified text such as
// "[{0}]{1}" is written once, as specified.
//
// A placeholder is {index[,alignment][:format]}, the alignment below a
// million either way; "{{" and "}}" stand for braces. Formats understood for numbers: "D<n>" (integers, at least n
// digits), "X<n>"/"x<n>" (integers, hex), "F<n>" (n decimals) and patterns of
// '0' and '#' with an optional '.' and literal characters around them, such
// as " 0.00" (at least one integer digit, exactly two decimals). An index
// without an argument, or a malformed placeholder, is copied as it stands.
//
// ToText(v) is the text form of one value: texts as they are, bools as
// "True"/"False", integers in decimal, floating point in the shortest form
// that reads back the same, exceptions by what(), and anything with a
// ToString() member or a stream operator through it.
#include <concepts>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace SorvaHot {

std::string ToText(bool v);
std::string ToText(double v);
std::string ToText(float v);
inline std::string ToText(std::string_view v) { return std::string(v); }
inline std::string ToText(const std::string& v) { return v; }
inline std::string ToText(const char* v) { return v ? std::string(v) : std::string(); }
inline std::string ToText(char v) { return std::string(1, v); }
inline std::string ToText(const std::exception& e) { return e.what(); }
template <class T>
  requires(std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>)
std::string ToText(T v) {
  return std::to_string(v);
}
template <class T>
  requires(std::is_enum_v<T>)
std::string ToText(T v) {
  return std::to_string(static_cast<std::underlying_type_t<T>>(v));
}
template <class T>
  requires requires(const T& t) {
    { t.ToString() } -> std::convertible_to<std::string>;
  }
std::string ToText(const T& v) {
  return v.ToString();
}
template <class T>
  requires(!requires(const T& t) { t.ToString(); } && !std::is_arithmetic_v<T> && !std::is_enum_v<T> &&
           !std::is_convertible_v<const T&, std::string_view> && !std::is_base_of_v<std::exception, T> &&
           requires(std::ostream& os, const T& t) { os << t; })
std::string ToText(const T& v) {
  std::ostringstream os;
  os << v;
  return os.str();
}

// One argument of Format(): numbers keep their type so that number formats
// can apply; everything else is its text.
class FormatArg {
 public:
  template <class T>
  FormatArg(const T& v) {  // NOLINT: implicit on purpose
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, char> || std::is_enum_v<T>) {
      value_ = ToText(v);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
      value_ = static_cast<std::int64_t>(v);
    } else if constexpr (std::is_integral_v<T>) {
      value_ = static_cast<std::uint64_t>(v);
    } else if constexpr (std::is_floating_point_v<T>) {
      value_ = static_cast<double>(v);
      text_ = ToText(v);  // a float's own shortest form differs from its double's
    } else {
      value_ = ToText(v);
    }
  }
  // The argument formatted by a format text (empty: the default form).
  std::string Render(std::string_view format) const;

 private:
  std::variant<std::string, std::int64_t, std::uint64_t, double> value_;
  std::string text_;
};

std::string FormatList(std::string_view format, std::initializer_list<FormatArg> args);

template <class... A>
std::string Format(std::string_view format, const A&... args) {
  return FormatList(format, {FormatArg(args)...});
}

}  // namespace SorvaHot
