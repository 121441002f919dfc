// BSDIFF40 patches as they come from the content-delivery server, applied to
// old data that is part of the input: [u16 old length][old][patch].
#include <cstdint>
#include <cstring>
#include <exception>
#include <span>
#include <vector>

#include "hotupdate/BSDiffPatch.h"

namespace {
// Real patches may legally rebuild up to 2 GiB from a few bytes; the fuzzer
// looks at the parsing, so a claimed new length past this is not run.
constexpr int64_t kMaxNewLength = 8 << 20;

int64_t HeaderInt(const uint8_t* b) {
  int64_t v = 0;
  for (int i = 6; i >= 0; --i) v = (v << 8) | b[i];
  v |= int64_t{b[7] & 0x7f} << 56;
  return (b[7] & 0x80) ? -v : v;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t oldLength = data[0] | (size_t{data[1]} << 8);
  data += 2;
  size -= 2;
  if (oldLength > size) oldLength = size;
  std::span<const uint8_t> old(data, oldLength), patch(data + oldLength, size - oldLength);
  if (patch.size() >= 32 && HeaderInt(patch.data() + 24) > kMaxNewLength) return 0;
  std::vector<uint8_t> out;
  try {
    SorvaHot::BSDiffPatch::Apply(old, patch, out);
  } catch (const std::exception&) {
  }
  return 0;
}
