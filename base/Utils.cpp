/*
 * Parses and compares dotted version numbers, looks up a type by module and class name, compares
 * byte buffers and writes one to a file. The version methods share one parser, so a text is a
 * version exactly when it splits into valid segments, and versions are compared as numbers, not as
 * text.
 */
#include "base/Utils.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include "base/Format.h"
#include "base/Logger.h"

namespace SorvaHot {
namespace {

// The range from tab to carriage return also covers newline, vertical tab and form feed, and does
// not depend on the locale.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::optional<std::int32_t> ParseInt32(std::string_view piece) {
  while (!piece.empty() && IsSpace(piece.front())) piece.remove_prefix(1);
  while (!piece.empty() && IsSpace(piece.back())) piece.remove_suffix(1);
  // from_chars accepts a minus but no plus, so one plus is removed by hand; the test after it
  // keeps "+-5" from passing as -5.
  if (!piece.empty() && piece.front() == '+') {
    piece.remove_prefix(1);
    if (!piece.empty() && piece.front() == '-') return std::nullopt;
  }
  if (piece.empty() || piece.front() == '+') return std::nullopt;
  std::int32_t v = 0;
  auto r = std::from_chars(piece.data(), piece.data() + piece.size(), v);
  // Without the end check "12a" would pass as 12. A value too large for 32 bits, such as
  // 2147483648, sets r.ec.
  if (r.ec != std::errc() || r.ptr != piece.data() + piece.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<std::vector<std::int32_t>> Utils::GetVersionSegments(std::string_view versionStr) {
  if (versionStr.empty()) return std::nullopt;
  std::vector<std::int32_t> segments;
  for (size_t start = 0;;) {
    const size_t dot = versionStr.find('.', start);
    auto v = ParseInt32(versionStr.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (!v) return std::nullopt;
    segments.push_back(*v);
    if (dot == std::string_view::npos) return segments;
    // After a final dot start equals the length, which substr allows; the empty piece then fails
    // to parse, so "1." is refused.
    start = dot + 1;
  }
}

bool Utils::IsVersion(std::string_view versionStr) { return GetVersionSegments(versionStr).has_value(); }

bool Utils::IsLargerOrEqual(std::string_view versionStr1, std::string_view versionStr2) {
  auto a = GetVersionSegments(versionStr1);
  auto b = GetVersionSegments(versionStr2);
  if (!a || !b) {
    Logger::LogException(std::invalid_argument(
        Format("not a version: \"{0}\"", !a ? versionStr1 : versionStr2)));
    return false;
  }
  // Missing segments count as 0, so 1.2 equals 1.2.0, and 1.10 is larger than 1.9.
  const size_t n = std::max(a->size(), b->size());
  for (size_t i = 0; i < n; ++i) {
    const std::int32_t x = i < a->size() ? (*a)[i] : 0;
    const std::int32_t y = i < b->size() ? (*b)[i] : 0;
    if (x != y) return x > y;
  }
  return true;
}

const Platform::HotType* Utils::GetClassTypeFromDll(std::string_view dllName, std::string_view className) {
  if (dllName.empty()) return nullptr;
  const Platform::HotModule* module = Platform::HotRuntime::FindModule(dllName);
  if (!module || className.empty()) return nullptr;
  return module->FindType(className);
}

bool Utils::IsSame(std::span<const std::uint8_t> oldData, std::span<const std::uint8_t> newData) {
  // The sizes must be compared first, as this form of std::equal would read past the end of a
  // shorter newData.
  return oldData.size() == newData.size() && std::equal(oldData.begin(), oldData.end(), newData.begin());
}

// A null buffer counts as success and touches no file, while an empty one creates or empties the
// file.
bool Utils::SaveByteArray(const Bytes* binData, const std::string& fileName, std::string* error) {
  return !binData || SaveByteArray(std::span<const std::uint8_t>(*binData), fileName, error);
}

bool Utils::SaveByteArray(std::span<const std::uint8_t> binData, const std::string& fileName, std::string* error) {
  auto fail = [&](const char* what) {
    if (error) *error = Format("{0} {1}: {2}", what, fileName, std::strerror(errno));
    return false;
  };
  int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("Could not create");
  for (size_t done = 0; done < binData.size();) {
    ssize_t n = ::write(fd, binData.data() + done, binData.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close may change errno, which fail reads, so the write's value is kept and put back.
      int e = errno;
      ::close(fd);
      errno = e;
      return fail("Could not write");
    }
    done += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close, so its result counts too.
  if (::close(fd) != 0) return fail("Could not close");
  return true;
}

}  // namespace SorvaHot
