// Right-to-left shaping of texts from the server and the translations:
// [flags byte][UTF-8 text]. Convert must give a result for any bytes.
#include <cstdint>
#include <string_view>

#include "rtl/RTL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  using RTLService::RTL;
  const auto format = static_cast<RTL::NumberFormat>(data[0] & 3);
  const bool ltr = (data[0] & 4) != 0;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  RTL::Convert(text, format, ltr);
  return 0;
}
