#include "netprobe/HybridNetTestUtility.h"

namespace SorvaHybrid {

std::optional<std::vector<std::string>> HybridNetTestUtility::_hybridCDNUrls;

const std::optional<std::vector<std::string>>& HybridNetTestUtility::HybridCDNUrls() { return _hybridCDNUrls; }

void HybridNetTestUtility::SetHybridCDNUrls(std::optional<std::vector<std::string>> urls) {
  _hybridCDNUrls = std::move(urls);
}

}  // namespace SorvaHybrid
