#include "base/Format.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

using SorvaHot::Format;

namespace {

struct HasToString {
  std::string ToString() const { return "custom"; }
};

TEST(Format, PlaceholdersAndValueForms) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {Format("[{0}]{1}", "Warning", "disk full"), "[Warning]disk full"},
      {Format("{1}-{0}-{1}", 1, std::string("b")), "b-1-b"},
      {Format("{0} {1}", true, false), "True False"},
      {Format("{0} {1} {2}", -5, 42u, std::int64_t{-9007199254740993}), "-5 42 -9007199254740993"},
      {Format("{0} {1} {2}", 0.1, 102.4f, 1e21), "0.1 102.4 1e+21"},
      {Format("{0}", HasToString{}), "custom"},
      {Format("{0}", std::runtime_error("boom")), "boom"},
      {Format("{0}", 'x'), "x"},
      {Format("{{0}} {{{0}}}", 7), "{0} {7}"},
      {Format("{2} {x} {0", 1), "{2} {x} {0"},  // kept as written
      {Format("no placeholders"), "no placeholders"},
      {Format("{0,5}|{0,-5}|", "ab"), "   ab|ab   |"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// Alignments are bounded: past a million either way the placeholder is
// malformed and copied as it stands; the widths below still pad.
TEST(Format, AlignmentsAreBounded) {
  for (const char* spec : {"{0,-2147483648}", "{0,2147483647}", "{0,2000000000}", "{0,1000000}", "{0,-1000000}",
                           "{0,99999999999}"})
    EXPECT_EQ(Format(spec, "ab"), spec);
  EXPECT_EQ(Format("{0,999999}", "ab").size(), 999999u);
  EXPECT_EQ(Format("{0,-999999}|", "ab").size(), 1000000u);
  EXPECT_EQ(Format("{0,-999999}|", "ab").substr(0, 3), "ab ");
  EXPECT_EQ(Format("{0,0}|{0,-1}|{0,2}", "ab"), "ab|ab|ab");
}

TEST(Format, NumberFormats) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {Format("{0}:{1:D02}", 3, 7), "3:07"},
      {Format("{0:D02}", 123), "123"},
      {Format("{0:D3}", -5), "-005"},
      {Format("{0:X}", 255), "FF"},
      {Format("{0:x4}", 255u), "00ff"},
      {Format("{0: 0.00}Kb/s", 102.4f), " 102.40Kb/s"},
      {Format("{0: 0.00}Kb/s", 409.6), " 409.60Kb/s"},
      {Format("{0: 0.00}", 0.004), " 0.00"},
      {Format("{0:0.00}", -1.5), "-1.50"},
      {Format("{0:#.##}", 0.5), ".5"},
      {Format("{0:000}", 7), "007"},
      {Format("{0:F1}", 2.25), "2.2"},  // the binary value of 2.25 is exact: ties go to even
      {Format("{0:F3}", 2), "2.000"},
      {Format("{0:D02}", "text"), "text"},  // number formats do not apply to texts
      {Format("{0:D02}", 1.5), "1.5"},      // nor integer formats to fractions
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, TextFormsOfSpecialValues) {
  EXPECT_EQ(SorvaHot::ToText(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(SorvaHot::ToText(-std::numeric_limits<double>::infinity()), "-Infinity");
  EXPECT_EQ(SorvaHot::ToText(static_cast<const char*>(nullptr)), "");
  EXPECT_EQ(SorvaHot::ToText(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

}  // namespace
