#pragma once
// The attribution conversion record, mapped to and from JSON field by field
// in declaration order. Reading is lenient as the engine's record mapping
// is: missing fields and fields of another type keep their defaults; only a
// text that is not a JSON object fails.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace SorvaHot {

struct AppsFlyerJsonData {
  std::string af_status;
  std::string media_source;
  std::string sorva_u_id;
  std::int32_t act = 0;
  std::int32_t err = 0;
  std::string ext;
  std::string appsflyerId;

  std::string ToJson() const;
  static std::optional<AppsFlyerJsonData> FromJson(std::string_view json);
};

}  // namespace SorvaHot
