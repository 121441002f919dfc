#pragma once
// The base-57 text form of a signed 64-bit integer: the short folder name
// made from the engine's version number. The alphabet holds the digits 2-9,
// A-Z without O and a-z without l and o; its order is fixed for good, since
// folder names on devices are derived from it. A digit d is written as the
// symbol at position 56 - d; zero is the last symbol alone.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace SorvaBuild {

class CustomExpression {
 public:
  static constexpr std::string_view _CODEMAP = "23456789ABCDEFGHIJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz";
  static constexpr std::int64_t _BASE = static_cast<std::int64_t>(_CODEMAP.size());
  static constexpr std::int64_t _IDX = _BASE - 1;
  static constexpr std::string_view ZERO = _CODEMAP.substr(_CODEMAP.size() - 1);

  CustomExpression(std::int64_t v = 0) : _v(v) {}  // NOLINT: converts like the number it holds
  // A decimal signed 64-bit text ("-12", "2021316"); nullopt when it does not
  // parse or does not fit.
  static std::optional<CustomExpression> FromString(std::string_view decimal);

  std::int64_t Value() const { return _v; }
  std::string ToString() const;

 private:
  std::int64_t _v;
};

static_assert(CustomExpression::_BASE == 57);

}  // namespace SorvaBuild
