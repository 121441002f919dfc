#include "base/BytesHelper.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sstream>
#include <vector>

#include "base/TestTools.h"

namespace {

TEST(BytesHelper, MatchesPythonStructLittleEndian) {
  if (!SorvaTest::HaveTool("python3")) GTEST_SKIP() << "python3 is not installed";
  struct Case {
    std::function<bool(std::vector<std::uint8_t>&, int)> put;
    std::string pack;  // struct.pack(...) arguments
  } cases[] = {
      {[](auto& b, int p) { return BytesHelper::MoveToBytes(b, p, std::int64_t{-2}); }, "'<q', -2"},
      {[](auto& b, int p) { return BytesHelper::MoveToBytes(b, p, std::numeric_limits<std::int64_t>::min()); }, "'<q', -2**63"},
      {[](auto& b, int p) { return BytesHelper::MoveToBytes(b, p, std::int32_t{-123456789}); }, "'<i', -123456789"},
      {[](auto& b, int p) { return BytesHelper::MoveToBytes(b, p, std::uint32_t{4000000000u}); }, "'<I', 4000000000"},
      {[](auto& b, int p) { return BytesHelper::MoveToBytes(b, p, 3.14159f); }, "'<f', 3.14159"},
      {[](auto& b, int p) { return BytesHelper::MoveToBytes(b, p, -0.1); }, "'<d', -0.1"},
      {[](auto& b, int p) { return BytesHelper::MoveToBytes(b, p, std::int16_t{-2}); }, "'<h', -2"},
      {[](auto& b, int p) { return BytesHelper::MoveToBytes(b, p, std::uint16_t{65535}); }, "'<H', 65535"},
      {[](auto& b, int p) { return BytesHelper::MoveToBytes(b, p, std::int8_t{-128}); }, "'<b', -128"},
  };
  std::string script = "import struct\n";
  for (const auto& c : cases) script += "print(struct.pack(" + c.pack + ").hex())\n";
  std::istringstream lines(SorvaTest::RunTool("python3 -", script));
  for (const auto& c : cases) {
    std::string want;
    ASSERT_TRUE(std::getline(lines, want)) << c.pack;
    std::vector<std::uint8_t> bytes(want.size() / 2 + 5, 0xEE);
    ASSERT_TRUE(c.put(bytes, 3));  // unaligned
    const std::string got = SorvaTest::Hex(bytes);
    EXPECT_EQ(got, "eeeeee" + want + "eeee") << c.pack;
  }
}

TEST(BytesHelper, OffsetsOutsideTheArrayWriteNothing) {
  std::vector<std::uint8_t> bytes(8, 0);
  ASSERT_TRUE(BytesHelper::MoveToBytes(bytes, 3, 1));
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 0, 0, 1, 0, 0, 0, 0}));
  ASSERT_TRUE(BytesHelper::MoveToBytes(bytes, 0, std::int64_t{0x0807060504030201}));
  const auto before = bytes;
  for (int p : {-1, 5, 8, 9, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()})
    EXPECT_FALSE(BytesHelper::MoveToBytes(bytes, p, std::int32_t{-1})) << p;
  EXPECT_FALSE(BytesHelper::MoveToBytes(bytes, 1, 1.0));
  std::vector<std::uint8_t> empty;
  EXPECT_FALSE(BytesHelper::MoveToBytes(empty, 0, std::int8_t{1}));
  EXPECT_EQ(bytes, before);
  EXPECT_TRUE(BytesHelper::MoveToBytes(bytes, 4, std::int32_t{-1}));  // the last slot that fits
}

}  // namespace
