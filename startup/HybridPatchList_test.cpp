#include "startup/HybridPatchList.h"

#include <gtest/gtest.h>

#include <optional>

namespace SorvaHybrid {
namespace {

const std::string H = "0123456789ABCDEF0123456789ABCDEF";
const std::string M = "FEDCBA9876543210FEDCBA9876543210";

TEST(HybridPatchList, LengthFieldIsOneSigned32BitDecimal) {
  struct Case {
    const char* field;
    std::optional<int32_t> length;  // none: no patch
  } cases[] = {{"12", 12},
               {"+12", 12},
               {"-2", -2},
               {" 7\t", 7},
               {"0", 0},
               {"007", 7},
               {"2147483647", 2147483647},
               {"-2147483648", INT32_MIN},
               {"+-2", std::nullopt},
               {"-+2", std::nullopt},
               {"++2", std::nullopt},
               {"--2", std::nullopt},
               {"+", std::nullopt},
               {"-", std::nullopt},
               {"+ 2", std::nullopt},
               {"", std::nullopt},
               {"2147483648", std::nullopt},
               {"-2147483649", std::nullopt},
               {"12x", std::nullopt},
               {"1 2", std::nullopt},
               {"0x10", std::nullopt},
               {"1e3", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const PatchLine line = FindPatch(H + "@-@1234@-@" + M + "@-@" + c.field + "\n", H, 1234);
    if (c.length) {
      EXPECT_EQ(line.md5, M);
      EXPECT_EQ(line.length, *c.length);
    } else {
      EXPECT_EQ(line.md5, "");
      EXPECT_EQ(line.length, -1);
    }
  }
}

}  // namespace
}  // namespace SorvaHybrid
