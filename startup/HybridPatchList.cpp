#include "startup/HybridPatchList.h"

#include <charconv>
#include <optional>
#include <vector>

namespace SorvaHybrid {
namespace {

// A decimal 32-bit signed integer with one sign at most, surrounding blanks
// allowed.
std::optional<int32_t> ParseInt32(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // from_chars takes a "-" but no "+"; a "+" taken off here must leave digits.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  int32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::vector<std::string_view> Split(std::string_view text, std::string_view sep) {
  std::vector<std::string_view> out;
  size_t from = 0;
  for (size_t at; (at = text.find(sep, from)) != std::string_view::npos; from = at + sep.size())
    out.push_back(text.substr(from, at - from));
  out.push_back(text.substr(from));
  return out;
}

}  // namespace

PatchLine FindPatch(std::string_view list, const std::string& hashOut, int32_t lengthOut) {
  const std::string prefix = hashOut + "@-@" + std::to_string(lengthOut) + "@-@";
  size_t from = 0;
  while (from < list.size()) {
    size_t end = list.find_first_of("\r\n", from);
    if (end == std::string_view::npos) end = list.size();
    std::string_view line = list.substr(from, end - from);
    from = end + 1;
    if (line.empty() || !line.starts_with(prefix)) continue;
    auto fields = Split(line, "@-@");
    if (fields.size() < 4) return {};
    auto length = ParseInt32(fields[3]);
    if (!length) return {};
    return {std::string(fields[2]), *length};
  }
  return {};
}

}  // namespace SorvaHybrid
