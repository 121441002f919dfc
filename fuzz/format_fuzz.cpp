// Texts with "{0}" placeholders come from translations and server texts:
// the format text is the input, filled with one argument of each kind.
#include <cstdint>
#include <string_view>

#include "base/Format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view format(reinterpret_cast<const char*>(data), size);
  SorvaHot::Format(format, -42, 3.25, "text", uint64_t{18446744073709551615u}, true, 1.0e300, int64_t{-9223372036854775807 - 1},
                   -0.0f);
  return 0;
}
