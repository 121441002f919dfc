#include "base/Format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace SorvaHot {
namespace {

// Widths as .NET bounds them: below a million characters either way. Past
// that the placeholder is malformed (no negation of INT32_MIN, no
// gigabyte of padding).
constexpr int kAlignLimit = 1000000;

template <class F>
std::string Shortest(F v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

bool ParseCount(std::string_view digits, int& out) {
  if (digits.empty()) return false;
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), out);
  return r.ec == std::errc() && r.ptr == digits.data() + digits.size() && out >= 0 && out <= 99;
}

std::string Fixed(double v, int decimals) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// A pattern of '0' and '#' digits with an optional '.', literal characters
// before and after it: " 0.00", "#.##", "000".
bool CustomPattern(double v, std::string_view f, std::string& out) {
  size_t first = f.find_first_of("0#");
  if (first == std::string_view::npos) return false;
  size_t last = f.find_last_of("0#");
  std::string_view body = f.substr(first, last - first + 1);
  if (body.find_first_not_of("0#.") != std::string_view::npos || std::count(body.begin(), body.end(), '.') > 1)
    return false;
  size_t dot = body.find('.');
  std::string_view intPart = body.substr(0, dot);
  std::string_view fracPart = dot == std::string_view::npos ? std::string_view() : body.substr(dot + 1);
  const int minInt = static_cast<int>(std::count(intPart.begin(), intPart.end(), '0'));
  const int minFrac = static_cast<int>(fracPart.find('#') == std::string_view::npos ? fracPart.size() : fracPart.find('#'));
  const int maxFrac = static_cast<int>(fracPart.size());
  std::string digits = Fixed(std::fabs(v), maxFrac);
  size_t point = digits.find('.');
  std::string ip = digits.substr(0, point);
  std::string fp = point == std::string::npos ? std::string() : digits.substr(point + 1);
  while (static_cast<int>(fp.size()) > minFrac && fp.back() == '0') fp.pop_back();
  if (ip == "0" && minInt == 0) ip.clear();
  while (static_cast<int>(ip.size()) < minInt) ip.insert(ip.begin(), '0');
  const bool negative = std::signbit(v) && (ip.find_first_not_of('0') != std::string::npos || fp.find_first_not_of('0') != std::string::npos);
  out = (negative ? "-" : "") + std::string(f.substr(0, first)) + ip + (fp.empty() ? "" : "." + fp) +
        std::string(f.substr(last + 1));
  return true;
}

}  // namespace

std::string ToText(bool v) { return v ? "True" : "False"; }
std::string ToText(double v) { return Shortest(v); }
std::string ToText(float v) { return Shortest(v); }

std::string FormatArg::Render(std::string_view f) const {
  const bool isInt = std::holds_alternative<std::int64_t>(value_) || std::holds_alternative<std::uint64_t>(value_);
  const bool isNumber = isInt || std::holds_alternative<double>(value_);
  auto asDouble = [&] {
    if (auto* d = std::get_if<double>(&value_)) return *d;
    if (auto* i = std::get_if<std::int64_t>(&value_)) return static_cast<double>(*i);
    return static_cast<double>(std::get<std::uint64_t>(value_));
  };
  auto plain = [&]() -> std::string {
    if (auto* s = std::get_if<std::string>(&value_)) return *s;
    if (auto* i = std::get_if<std::int64_t>(&value_)) return std::to_string(*i);
    if (auto* u = std::get_if<std::uint64_t>(&value_)) return std::to_string(*u);
    return text_;
  };
  if (f.empty() || !isNumber) return plain();
  const char kind = f[0];
  int n = 0;
  const bool counted = f.size() == 1 || ParseCount(f.substr(1), n);
  if (counted && isInt && (kind == 'D' || kind == 'd' || kind == 'X' || kind == 'x')) {
    std::string digits;
    bool negative = false;
    if (auto* i = std::get_if<std::int64_t>(&value_)) {
      negative = *i < 0;
      const std::uint64_t mag = negative ? 0 - static_cast<std::uint64_t>(*i) : static_cast<std::uint64_t>(*i);
      char buf[32];
      auto r = std::to_chars(buf, buf + sizeof buf, mag, kind == 'D' || kind == 'd' ? 10 : 16);
      digits.assign(buf, r.ptr);
    } else {
      char buf[32];
      auto r = std::to_chars(buf, buf + sizeof buf, std::get<std::uint64_t>(value_), kind == 'D' || kind == 'd' ? 10 : 16);
      digits.assign(buf, r.ptr);
    }
    if (kind == 'X')
      for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (kind == 'X' || kind == 'x') negative = false;  // hex of a negative is out of scope: magnitude only
    while (static_cast<int>(digits.size()) < n) digits.insert(digits.begin(), '0');
    return (negative ? "-" : "") + digits;
  }
  if (counted && (kind == 'F' || kind == 'f')) return Fixed(asDouble(), f.size() == 1 ? 2 : n);
  if (counted && (kind == 'D' || kind == 'd' || kind == 'X' || kind == 'x')) return plain();  // not for fractions
  std::string out;
  if (CustomPattern(asDouble(), f, out)) return out;
  return plain();
}

std::string FormatList(std::string_view format, std::initializer_list<FormatArg> args) {
  std::string out;
  out.reserve(format.size() + 16 * args.size());
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c == '}' ) {
      out.push_back('}');
      i += (i + 1 < format.size() && format[i + 1] == '}') ? 2 : 1;
      continue;
    }
    if (c != '{') {
      out.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '{') {
      out.push_back('{');
      i += 2;
      continue;
    }
    const size_t close = format.find('}', i);
    if (close == std::string_view::npos) {
      out.append(format.substr(i));
      break;
    }
    std::string_view inner = format.substr(i + 1, close - i - 1);
    std::string_view spec;
    if (size_t colon = inner.find(':'); colon != std::string_view::npos) {
      spec = inner.substr(colon + 1);
      inner = inner.substr(0, colon);
    }
    int align = 0;
    bool ok = true;
    if (size_t comma = inner.find(','); comma != std::string_view::npos) {
      std::string_view a = inner.substr(comma + 1);
      while (!a.empty() && a.front() == ' ') a.remove_prefix(1);
      auto r = std::from_chars(a.data(), a.data() + a.size(), align);
      ok = !a.empty() && r.ec == std::errc() && r.ptr == a.data() + a.size() && align > -kAlignLimit &&
           align < kAlignLimit;
      inner = inner.substr(0, comma);
    }
    size_t index = 0;
    auto r = std::from_chars(inner.data(), inner.data() + inner.size(), index);
    ok = ok && !inner.empty() && r.ec == std::errc() && r.ptr == inner.data() + inner.size() && index < args.size();
    if (!ok) {
      out.append(format.substr(i, close - i + 1));
    } else {
      std::string text = (args.begin() + index)->Render(spec);
      const size_t width = static_cast<size_t>(align < 0 ? -align : align);
      if (text.size() < width) {
        if (align > 0) text.insert(0, width - text.size(), ' ');
        else text.append(width - text.size(), ' ');
      }
      out += text;
    }
    i = close + 1;
  }
  return out;
}

}  // namespace SorvaHot
