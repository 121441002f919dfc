#include "platform/engine/AssetBundle.h"

#include <gtest/gtest.h>

#include <string>

#include "testkit/AddressLimit.h"

namespace Platform {
namespace {

std::string Le(uint64_t v, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  return out;
}

// Entry counts and lengths that claim gigabytes give no bundle in a process
// that may map only 64 MiB more: each length is checked against the bytes
// left before anything is copied.
TEST(AssetBundle, HostileHeadersFitASmallAddressSpace) {
  SORVA_SKIP_WITHOUT_ADDRESS_LIMIT();
  const std::string head = "SVXB" + Le(1, 4);
  const std::string cases[] = {
      head + Le(0xFFFFFFFF, 4),                                                   // entry count
      head + Le(1, 4) + std::string(1, '\0') + Le(0xFFFFFFFF, 4) + "name",        // name length
      head + Le(1, 4) + std::string(1, '\0') + Le(1, 4) + "a" + Le(1ull << 62, 8) + "data",  // data length
  };
  for (const auto& c : cases) {
    auto outcome = Testkit::RunUnderAddressLimit(64u << 20, [&] {
      return AssetBundle::LoadFromMemory(c, "hostile") == nullptr;
    });
    EXPECT_TRUE(outcome.Passed()) << outcome.Describe();
  }
  // The same shape with honest lengths reads.
  auto good = AssetBundle::LoadFromMemory(head + Le(1, 4) + std::string(1, '\0') + Le(1, 4) + "a" + Le(4, 8) + "data");
  ASSERT_TRUE(good);
  EXPECT_EQ(good->LoadAsset("a").value_or(""), "data");
}

}  // namespace
}  // namespace Platform
