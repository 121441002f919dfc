#include "base/CustomExpression.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <sstream>

#include "base/TestTools.h"

using SorvaBuild::CustomExpression;

namespace {

// The code of a value from bc's base-57 digits (" 10 52 07 39").
std::string FromBcDigits(const std::string& digits, bool negative) {
  std::istringstream in(digits);
  std::string out = negative ? "-" : "";
  int d;
  while (in >> d) out += CustomExpression::_CODEMAP[static_cast<size_t>(CustomExpression::_IDX - d)];
  return out;
}

TEST(CustomExpression, TheAlphabet) {
  EXPECT_EQ(CustomExpression::_CODEMAP.size(), 57u);
  EXPECT_EQ(CustomExpression::_BASE, 57);
  EXPECT_EQ(CustomExpression::_IDX, 56);
  for (char banned : std::string("01Olo")) EXPECT_EQ(CustomExpression::_CODEMAP.find(banned), std::string::npos);
  EXPECT_EQ(CustomExpression::ZERO, CustomExpression::_CODEMAP.substr(56));
}

TEST(CustomExpression, ExamplesByAlphabetPosition) {
  auto at = [](std::initializer_list<int> positions) {
    std::string s;
    for (int p : positions) s += CustomExpression::_CODEMAP[static_cast<size_t>(p)];
    return s;
  };
  EXPECT_EQ(CustomExpression(2021316).ToString(), at({46, 4, 49, 17}));  // digits 10, 52, 7, 39
  EXPECT_EQ(CustomExpression(0).ToString(), at({56}));
  EXPECT_EQ(CustomExpression(57).ToString(), at({55, 56}));
  EXPECT_EQ(CustomExpression(-57).ToString(), "-" + at({55, 56}));
}

TEST(CustomExpression, AgreesWithBc) {
  if (!SorvaTest::HaveTool("bc")) GTEST_SKIP() << "bc is not installed";
  std::vector<std::int64_t> values = {1, 56, 57, 58, 3248, 3249, 2021316, 202234, -1, -2021316,
                                      std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()};
  std::mt19937_64 rng(11);
  for (int i = 0; i < 40; ++i) values.push_back(static_cast<std::int64_t>(rng()) >> (i % 60));
  std::string script = "obase=57\n";
  for (auto v : values) {
    // bc gets the magnitude; min's magnitude does not fit int64, so spell it.
    script += v == std::numeric_limits<std::int64_t>::min() ? std::string("9223372036854775808")
                                                             : std::to_string(v < 0 ? -v : v);
    script += "\n";
  }
  std::istringstream lines(SorvaTest::RunTool("BC_LINE_LENGTH=0 bc", script));
  for (auto v : values) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(CustomExpression(v).ToString(), FromBcDigits(line, v < 0)) << v;
  }
}

TEST(CustomExpression, FromDecimalText) {
  EXPECT_EQ(CustomExpression::FromString("2021316")->Value(), 2021316);
  EXPECT_EQ(CustomExpression::FromString("-12")->Value(), -12);
  EXPECT_EQ(CustomExpression::FromString("9223372036854775807")->Value(), std::numeric_limits<std::int64_t>::max());
  for (const char* bad : {"", "9223372036854775808", "12a", "1.5", " 1", "x"})
    EXPECT_FALSE(CustomExpression::FromString(bad)) << bad;
}

}  // namespace
