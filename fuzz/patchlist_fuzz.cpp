// The content-delivery patch list ("patch/__list"), searched for the line of
// the local version.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "startup/HybridPatchList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view list(reinterpret_cast<const char*>(data), size);
  auto line = SorvaHybrid::FindPatch(list, "0123456789ABCDEF0123456789ABCDEF", 1234);
  if (line.length < -1) return 0;  // a negative length in the list is not used
  if (line.length >= 0 && line.md5.size() > size) std::abort();
  return 0;
}
