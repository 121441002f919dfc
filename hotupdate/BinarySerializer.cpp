/*
 * Moves raw bytes for the serializer templates: input is gathered whole in memory before it is
 * parsed, and output goes to the file in one write. Failures come back as an empty optional or -1.
 */
#include "hotupdate/BinarySerializer.h"

#include <cstdio>
#include <iterator>

namespace ChangeList {

std::optional<std::vector<uint8_t>> BinarySerializer::ReadRest(std::istream& ms) {
  if (!ms) return std::nullopt;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(ms)), std::istreambuf_iterator<char>());
  return bytes;
}

std::optional<std::vector<uint8_t>> BinarySerializer::ReadFile(const std::string& path) {
  try {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) return std::nullopt;
    return bytes;
  } catch (...) {
    return std::nullopt;
  }
}

int BinarySerializer::WriteFile(const std::vector<uint8_t>& bytes, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return -1;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose runs even after a short write, and its result counts too, since buffered bytes may fail
  // to reach the file only then.
  ok = (std::fclose(f) == 0) && ok;
  return ok ? 0 : -1;
}

}  // namespace ChangeList
