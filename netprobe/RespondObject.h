#pragma once
// Reply records of the "ssoGetIP" probe. Members are mapped by exact name;
// missing members keep their defaults, unknown ones are ignored, and a text
// that is not a JSON object gives no record.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace SorvaHot::SSOTester {

struct RespondObject {
  int32_t action = 0;
  bool succ = false;
  int32_t err = 0;
  int32_t err_t = 0;
  std::optional<std::string> ip;
  bool is_enc = false;

  std::string Print() const;
  static std::optional<RespondObject> Parse(const std::string& text);
};

}  // namespace SorvaHot::SSOTester

namespace SorvaHybrid {

struct RespondObjectCDN {
  int32_t action = 0;
  bool succ = false;
  int32_t err = 0;
  int32_t err_t = 0;
  std::optional<std::vector<std::string>> bd_url_list;
  bool dma = false;
  bool is_enc = false;

  std::string Print() const;
  static std::optional<RespondObjectCDN> Parse(const std::string& text);
};

}  // namespace SorvaHybrid
