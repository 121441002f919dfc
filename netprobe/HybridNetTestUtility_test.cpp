#include "netprobe/HybridNetTestUtility.h"

#include <gtest/gtest.h>

namespace SorvaHybrid {

TEST(HybridNetTestUtility, HybridCDNUrlsKeepsTheListAsGivenAndCanBeCleared) {
  EXPECT_FALSE(HybridNetTestUtility::HybridCDNUrls());  // absent before the first SSO query
  // An empty entry and trailing separators stay: the readers filter.
  const std::vector<std::string> reply = {"", "http://cdn.example/a/", "http://cdn.example/b\\"};
  HybridNetTestUtility::SetHybridCDNUrls(reply);
  EXPECT_EQ(HybridNetTestUtility::HybridCDNUrls(), reply);
  HybridNetTestUtility::SetHybridCDNUrls(std::vector<std::string>{});
  EXPECT_EQ(HybridNetTestUtility::HybridCDNUrls(), std::vector<std::string>{});  // empty is not absent
  HybridNetTestUtility::SetHybridCDNUrls(std::nullopt);
  EXPECT_FALSE(HybridNetTestUtility::HybridCDNUrls());
}

}  // namespace SorvaHybrid
