// JSON arrays from the server and from bridges: read as texts, integers and
// nested arrays; what reads as texts writes back to the same texts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/JsonHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view json(reinterpret_cast<const char*>(data), size);
  using SorvaHot::JsonHelper;
  std::string error;
  if (auto texts = JsonHelper::GetJsonArray<std::string>(json, &error)) {
    auto written = JsonHelper::ToJsonArray(*texts, &error);
    if (!written) return 0;  // texts that are not valid UTF-8 do not write
    auto again = JsonHelper::GetJsonArray<std::string>(*written);
    if (!again || *again != *texts) std::abort();
  }
  JsonHelper::GetJsonArray<int>(json);
  JsonHelper::GetJsonArray<double, nlohmann::ordered_json>(json);
  JsonHelper::GetJsonArrays<std::string>(json);
  return 0;
}
