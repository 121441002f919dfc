#include "base/CustomExpression.h"

#include <charconv>

namespace SorvaBuild {

std::optional<CustomExpression> CustomExpression::FromString(std::string_view decimal) {
  std::int64_t v = 0;
  const char* end = decimal.data() + decimal.size();
  auto r = std::from_chars(decimal.data(), end, v);
  if (decimal.empty() || r.ec != std::errc() || r.ptr != end) return std::nullopt;
  return CustomExpression(v);
}

std::string CustomExpression::ToString() const {
  if (_v == 0) return std::string(ZERO);
  std::uint64_t mag = _v < 0 ? 0 - static_cast<std::uint64_t>(_v) : static_cast<std::uint64_t>(_v);
  std::string out;
  while (mag > 0) {
    out.insert(out.begin(), _CODEMAP[static_cast<size_t>(_IDX - static_cast<std::int64_t>(mag % _BASE))]);
    mag /= _BASE;
  }
  if (_v < 0) out.insert(out.begin(), '-');
  return out;
}

}  // namespace SorvaBuild
