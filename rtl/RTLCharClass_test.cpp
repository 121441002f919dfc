/*
 * Checks the character classification beneath the shaper against expected values written out by
 * hand, taken mostly from the edges and gaps of the code point ranges. Single characters come
 * first, then whole words, whose flags are compared as one short string. Two tests also read the
 * Unicode data files under /usr/share/unicode. Without its file the joining test is skipped, while
 * the mirror test still runs its hand-written pairs. The tests share no state and can run in any
 * order.
 */
#include "rtl/RTLCharClass.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "rtl/RTL.h"
#include "rtl/RTLLetterShaper.h"

namespace RTLService {
namespace {

TEST(RTLCharClass, DirectionAndDigitTests) {
  struct Row {
    char32_t c;
    bool rtl, rtlNumber, ltrNumber;
  };
  // Rows mostly pair the last code point inside a range with the first one outside it, such as
  // 0x06FF and 0x0700. Arabic digits count as right to left as well as numbers, whereas ASCII
  // digits are left to right. 0x1F600 covers input above the 16-bit range.
  const Row rows[] = {
      {0x0590, true, false, false}, {0x0600, true, false, false}, {0x06FF, true, false, false},
      {0x0700, false, false, false}, {0x0750, true, false, false}, {0x077F, true, false, false},
      {0x0780, false, false, false}, {0x0800, false, false, false}, {0x089F, false, false, false},
      {0x08A0, true, false, false}, {0x08FF, true, false, false}, {0xFB4F, false, false, false},
      {0xFB50, true, false, false}, {0xFDFF, true, false, false}, {0xFE00, false, false, false},
      {0xFE70, true, false, false}, {0xFEFF, true, false, false}, {0xFF00, false, false, false},
      {U' ', false, false, false},  {U'a', false, false, false},  {U'0', false, false, true},
      {U'9', false, false, true},   {U'/', false, false, false},  {U':', false, false, false},
      {0x0660, true, true, false},  {0x0669, true, true, false},  {0x066A, true, false, false},
      {0x06F0, true, true, false},  {0x06F9, true, true, false},  {0x06EF, true, false, false},
      {0x1F600, false, false, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(RTL::IsRTL(r.c), r.rtl) << std::hex << static_cast<unsigned>(r.c);
    // Left to right is the exact complement of right to left, so spaces, ASCII punctuation and
    // emoji count as left to right too.
    EXPECT_EQ(RTL::IsLTR(r.c), !r.rtl) << std::hex << static_cast<unsigned>(r.c);
    EXPECT_EQ(RTL::IsRTLNumber(r.c), r.rtlNumber) << std::hex << static_cast<unsigned>(r.c);
    EXPECT_EQ(RTL::IsLTRNumber(r.c), r.ltrNumber) << std::hex << static_cast<unsigned>(r.c);
    EXPECT_EQ(RTL::IsNumber(r.c), r.rtlNumber || r.ltrNumber) << std::hex << static_cast<unsigned>(r.c);
  }
}

TEST(RTLCharClass, PunctuationIsAsciiPunctuationPlusTheArabicSigns) {
  for (int c = 0; c < 128; ++c) EXPECT_EQ(IsPunctuation(static_cast<char32_t>(c)), std::ispunct(c) != 0) << c;
  std::set<char32_t> others;
  // Collecting every hit above ASCII and comparing whole sets catches an extra sign as well as a
  // missing one.
  for (char32_t c = 128; c < 0x10000; ++c)
    if (IsPunctuation(c)) others.insert(c);
  const std::set<char32_t> want = {0x00AB, 0x00BB, 0x00F7, 0x00D7, 0x060C, 0x060D, 0x060E, 0x060F,
                                   0x061B, 0x061E, 0x061F, 0x0640, 0x066A, 0x066B, 0x066C, 0x066D,
                                   0x06DD, 0x06DE, 0x06E9, 0xFD3E, 0xFD3F, 0xFDFA, 0xFDFB, 0x200E};
  EXPECT_EQ(others, want);
  EXPECT_FALSE(IsPunctuation(U' '));
}

TEST(RTLCharClass, Diacritics) {
  for (char32_t c : std::u32string{0x0655, 0x0596, 0x064B, 0x065F, 0x0670, 0x0674, 0x06D6, 0x06E8, 0x06ED, 0xFE70, 0xFE7F, 0x0610})
    EXPECT_TRUE(IsDiacritic(c)) << std::hex << static_cast<unsigned>(c);
  // Several of these sit in one-character gaps between mark ranges: 0x0616, 0x06E9 and 0xFE75 each
  // have a diacritic on both sides. Spelling out std::u32string gives the list one element type,
  // which a bare list mixing int and char32_t could not deduce.
  for (char32_t c : std::u32string{0x0590, 0x0616, 0x064A, 0x0660, 0x06DD, 0x06E9, 0xFE75, 0x0628, U'a'})
    EXPECT_FALSE(IsDiacritic(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(RTLCharClass, NonJoining) {
  // Marks differ here: 0x0653 must be non-joining, while the vowel mark 0x064E below must not be.
  for (char32_t c : std::u32string{U' ', U'a', U'5', 0x0660, 0x06F5, U'.', 0x060C, 0x0621, 0x0627, 0x0648, 0x0698, 0xFE8D, 0xEBA4,
                     0x06C6, 0x06C9, 0x06D2, 0x06D3, 0x06D5, 0x0689, 0x0693, 0x200C, 0x0653})
    EXPECT_TRUE(IsNonJoining(c)) << std::hex << static_cast<unsigned>(c);
  // Join-causing (tatweel, zero-width joiner), letters outside the table and U+FEFF are not non-joining.
  for (char32_t c : std::u32string{0x0628, 0x0644, 0x06CC, 0x064E, 0xFB8E, 0x0629, 0x0640, 0x200D, 0x06A4, 0xFEFF})
    EXPECT_FALSE(IsNonJoining(c)) << std::hex << static_cast<unsigned>(c);
}

// Letters that Unicode calls right-joining but that the shaper lets join the
// letter after them: kept as the table has them (see the report of the mends).
TEST(RTLCharClass, RightJoiningLettersOfTheTableAgainstArabicShaping) {
  std::ifstream f("/usr/share/unicode/ArabicShaping.txt");
  if (!f) GTEST_SKIP() << "unicode-data is not installed";
  std::set<char32_t> joiningAfterRightJoiner;
  for (std::string line; std::getline(f, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream ss(line);
    std::string code, name, type;
    std::getline(ss, code, ';');
    std::getline(ss, name, ';');
    std::getline(ss, type, ';');
    const auto c = static_cast<char32_t>(std::stoul(code, nullptr, 16));
    // The type field keeps the blank that follows the semicolon, hence a search for R and not an
    // equality test. Letters without a row in the letter-form table are passed over.
    if (type.find('R') != std::string::npos && FindLetterForms(c) && !IsNonJoining(c)) joiningAfterRightJoiner.insert(c);
  }
  // The set must match exactly: a new right-joining row that IsNonJoining misses fails here, and
  // so does making 0x0629 non-joining.
  EXPECT_EQ(joiningAfterRightJoiner, (std::set<char32_t>{0x0629}));
}

TEST(RTLCharClass, MirrorPairsAreUnicodeMirrorPairs) {
  const std::pair<char32_t, char32_t> pairs[] = {{U'(', U')'}, {U'[', U']'}, {U'{', U'}'}, {U'<', U'>'}, {0x00AB, 0x00BB}};
  std::ifstream f("/usr/share/unicode/BidiMirroring.txt");
  std::set<std::pair<char32_t, char32_t>> unicode;
  for (std::string line; std::getline(f, line);) {
    if (line.empty() || line[0] == '#') continue;
    unsigned a = 0, b = 0;
    // A line starting "0028; 0029" yields the pair (0x28, 0x29); lines without two hex numbers are
    // ignored.
    if (std::sscanf(line.c_str(), "%x; %x", &a, &b) == 2) unicode.insert({a, b});
  }
  for (auto [a, b] : pairs) {
    EXPECT_EQ(MirrorChar(a), b);
    EXPECT_EQ(MirrorChar(b), a);
    // An empty set means the data file could not be read, so only the comparison with Unicode is
    // dropped.
    if (!unicode.empty()) {
      EXPECT_TRUE(unicode.count({a, b})) << std::hex << static_cast<unsigned>(a);
    }
  }
  // Characters without a partner come back unchanged. So does 0x2039, which Unicode does mirror
  // but which is not among the supported pairs.
  for (char32_t c : std::u32string{U'/', U'\\', U'a', 0x0628, 0x2039}) EXPECT_EQ(MirrorChar(c), c);
}

TEST(RTLCharClass, ClassifyWord) {
  struct Row {
    std::u32string word;
    const char* flags;  // the flags that hold, in the order below
  };
  // R=isRTLMath E=isEngMath L=isAllLTR A=isAllRTL P=isAllPunctuation N=isRTLNumber
  // r=hasRTLChar n=hasRTLNum l=hasLTRChar d=hasLTRNum p=hasPunctuation
  const Row rows[] = {
      {U"(12)", "Edp"},
      {U"\u0628\u0628.", "Arp"},
      {U"", "P"},
      {U"\u0661\u0662", "Nn"},
      {U"(\u0661\u0662)", "Rnp"},
      {U"abc", "Ll"},
      {U"ab1", "ld"},
      {U" ", "Ll"},
      {U"...", "REPp"},
      {U"\u0628a", "rl"},
      {U"\u0628\u0661", "rn"},
      {U"a+\u0661", "nlp"},
  };
  // The empty word is all punctuation, since no character contradicts it, yet has no punctuation.
  // Punctuation alone counts as math in both directions. A trailing dot leaves isAllRTL set, but a
  // digit clears it, as it clears isAllLTR in "ab1".
  for (const Row& r : rows) {
    const WordClass w = ClassifyWord(r.word);
    const std::pair<char, bool> got[] = {
        {'R', w.isRTLMath},  {'E', w.isEngMath},   {'L', w.isAllLTR},    {'A', w.isAllRTL},
        {'P', w.isAllPunctuation}, {'N', w.isRTLNumber}, {'r', w.hasRTLChar}, {'n', w.hasRTLNum},
        {'l', w.hasLTRChar}, {'d', w.hasLTRNum},   {'p', w.hasPunctuation}};
    // Letters are appended in the order of got, so each expected string must keep that order:
    // "Edp" matches, "dEp" would not.
    std::string flags;
    for (auto [name, on] : got)
      if (on) flags += name;
    EXPECT_EQ(flags, r.flags) << "word of " << r.word.size() << " characters, first "
                              << (r.word.empty() ? 0u : static_cast<unsigned>(r.word[0]));
  }
}

}  // namespace
}  // namespace RTLService
