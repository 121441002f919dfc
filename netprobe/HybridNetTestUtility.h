#pragma once
// Helpers of the network diagnostics. HybridCDNUrls is the one piece of
// state the start-up's SSO query hands to the diagnostics: the
// content-delivery base addresses of the current SSO reply, exactly as the
// reply carried them (empty entries and trailing slashes kept). Absent until
// first set; process-wide, never persisted. Main thread only.
#include <optional>
#include <string>
#include <vector>

namespace SorvaHybrid {

class HybridNetTestUtility {
 public:
  HybridNetTestUtility() = delete;

  static const std::optional<std::vector<std::string>>& HybridCDNUrls();
  // Stores the list (or none) as it is, unchecked.
  static void SetHybridCDNUrls(std::optional<std::vector<std::string>> urls);

 private:
  static std::optional<std::vector<std::string>> _hybridCDNUrls;
};

}  // namespace SorvaHybrid
