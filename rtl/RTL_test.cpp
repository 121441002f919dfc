#include "rtl/RTL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "rtl/RTLTestSupport.h"

namespace RTLService {
namespace {

using testing::Hex;
using testing::U32;
using testing::U8;
using NF = RTL::NumberFormat;

std::u32string Shape(std::u32string_view in, NF f = NF::Context, bool ltr = false) {
  return U32(RTL::Convert(U8(in), f, ltr));
}

struct Case {
  const char* name;
  std::u32string in;
  std::u32string out;
  NF format = NF::Context;
  bool ltr = false;
};

void ExpectCases(std::span<const Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(Hex(Shape(c.in, c.format, c.ltr)), Hex(c.out)) << c.name;
}

TEST(RTLConvert, EdgeCases) {
  const Case cases[] = {
      {"empty text", U"", U""},
      {"a lone line feed is two empty lines", U"\n", U"\n"},
      {"CR LF becomes LF", U"\u0628\r\n\u0628", U"\uFE8F\n\uFE8F"},
      {"empty lines are kept", U"a\n\nb", U"a\n\nb"},
      {"a lone beh is isolated", U"\u0628", U"\uFE8F"},
      {"beh beh: final on the left, initial on the right", U"\u0628\u0628", U"\uFE90\uFE91"},
      {"lam alef", U"\u0644\u0627", U"\uFEFB"},
      {"lam alef after a joining letter", U"\u0628\u0644\u0627", U"\uFEFC\uFE91"},
      {"lam alef madda, hamza above, hamza below",
       U"\u0644\u0622 \u0644\u0623 \u0644\u0625", U"\uFEF9 \uFEF7 \uFEF5"},
      {"teh marbuta initial takes the heh form", U"\u0629\u0628", U"\uFE90\uFEEB"},
      {"teh marbuta medial takes the heh form", U"\u0628\u0629\u0628", U"\uFE90\uFEEC\uFE91"},
      {"hamza", U"\u0621", U"\uFE80"},
      {"presentation forms in the input are shaped too", U"\uFB8E\u0628", U"\uFE90\uFB90"},
      {"Allah", U"\u0627\u0644\u0644\u0647", U"\uFDF2"},
      {"Allah without alef", U"\u0644\u0644\u0647", U"\uFDF2"},
      {"Allah with hamza on alef", U"\u0623\u0644\u0644\u0647", U"\uFDF2"},
      {"Allah with wavy hamza", U"\u0672\u0644\u0644\u0647", U"\uFDF2"},
      {"Allah ending in teh marbuta", U"\u0627\u0644\u0644\u0629", U"\uFDF2"},
      {"Allah inside a sentence", U"\u0628 \u0627\u0644\u0644\u0647 \u0628", U"\uFE8F \uFDF2 \uFE8F"},
      {"billah is no Allah", U"\u0628\u0627\u0644\u0644\u0647", U"\uFEEA\uFEE0\uFEDF\uFE8E\uFE91"},
      {"Arabic then English: English on the left in reading order", U"\u0628\u0628 hello",
       U"hello \uFE90\uFE91"},
      {"ASCII number keeps its order", U"\u0628 123 \u0628", U"\uFE8F 123 \uFE8F"},
      {"Arabic-Indic number keeps its order", U"\u0628 \u0661\u0662\u0663 \u0628", U"\uFE8F \u0661\u0662\u0663 \uFE8F"},
      {"decimal", U"\u0628 3.14 \u0628", U"\uFE8F 3.14 \uFE8F"},
      {"time", U"\u0628 10:30 \u0628", U"\uFE8F 10:30 \uFE8F"},
      {"formula", U"x+1", U"x+1"},
      {"formula of digits", U"12+3", U"12+3"},
      {"operator at the start is no formula", U"+x1", U"x1+"},
      {"operator at the end is no formula", U"x1+", U"+x1"},
      {"formula inside an Arabic sentence", U"\u0628 x*2 \u0628", U"\uFE8F x*2 \uFE8F"},
      {"Latin letters and marks pass unchanged", U"abc", U"abc"},
      {"ASCII digits with Arabic", U"456", U"\u0664\u0665\u0666", NF::Arabic},
      {"ASCII digits with Farsi", U"0123456789", U"\u0660\u0661\u0662\u0663\u06F4\u06F5\u06F6\u0667\u0668\u0669", NF::Farsi},
      {"Arabic-Indic digits stay with Farsi", U"\u0664", U"\u0664", NF::Farsi},
      {"Extended digits stay with Arabic", U"\u06F4", U"\u06F4", NF::Arabic},
      {"Arabic-Indic digits with English", U"\u0664\u0665", U"45", NF::English},
      {"Extended digits with English", U"\u06F1\u06F2", U"12", NF::English},
      {"ASCII digits stay with English", U"78", U"78", NF::English},
      {"digits unchanged with Context", U"12 \u0661\u0662 \u06F1", U"\u06F1 \u0661\u0662 12"},
      {"trailing space kept on the left", U"\u0628 ", U" \uFE8F"},
      {"leading space kept on the right", U" \u0628", U"\uFE8F "},
      {"only spaces", U"   ", U"   "},
      {"left-to-right context keeps the sentence order", U"hello \u0628\u0628 world",
       U"hello \uFE90\uFE91 world", NF::Context, true},
      {"left-to-right context with two Arabic words", U"a \u0628\u0628 \u0628 b", U"a \uFE8F \uFE90\uFE91 b",
       NF::Context, true},
  };
  ExpectCases(cases);
}

// Every spelling that shaping can produce: heh or teh marbuta, with no alef,
// alef or alef with hamza; and one written in presentation forms.
TEST(RTLConvert, AllahSpellings) {
  for (std::u32string end : {U"\u0647", U"\u0629"})
    for (std::u32string alef : {U"", U"\u0627", U"\u0623", U"\u0672"}) {
      const std::u32string word = alef + U"\u0644\u0644" + end;
      EXPECT_EQ(Hex(Shape(word)), Hex(U"\uFDF2")) << Hex(word);
      EXPECT_EQ(Hex(Shape(U"\u0628 " + word + U" hello")), Hex(U"hello \uFDF2 \uFE8F")) << Hex(word);
    }
  EXPECT_EQ(Hex(Shape(U"\uFE8D\uFEDF\uFEE0\uFEEA")), Hex(U"\uFDF2"));
  // A mark inside the word keeps the letters.
  EXPECT_EQ(Hex(Shape(U"\u0627\u0644\u0644\u0651\u0647")), Hex(U"\uFEEA\u0651\uFEE0\uFEDF\uFE8D"));
}

TEST(RTLConvert, MalformedUtf8GivesEmptyText) {
  for (const char* bad : {"\xD8", "\xC0\xAF", "\xED\xA0\x80", "abc\xFF", "\xF4\x90\x80\x80"})
    EXPECT_EQ(RTL::Convert(bad), "") << Hex(U32(bad));
}

TEST(RTLConvert, CharactersAboveTheBasicPlaneStayWhole) {
  // An emoji inside Arabic text is a left-to-right character of its own.
  EXPECT_EQ(Hex(Shape(U"\u0628 \U0001F600 \u0628")), Hex(U"\uFE8F \U0001F600 \uFE8F"));
  EXPECT_EQ(Hex(Shape(U"\u0628\U0001F600x")), Hex(U"\U0001F600x\uFE8F"));
}

// Faults of the letter shaping and layout that both references show the
// sound result for. Each case is checked against ICU and FriBidi as well.
TEST(RTLConvert, MendedFaultsAgreeWithReferences) {
  struct Mend {
    const char* name;
    std::u32string in;
    std::u32string out;
  };
  const Mend mends[] = {
      // Marks are transparent to joining.
      {"fatha after alef does not make beh join", U"\u0627\u064E\u0628", U"\uFE8F\u064E\uFE8D"},
      {"two marks after alef", U"\u0627\u0651\u064E\u0628", U"\uFE8F\u064E\u0651\uFE8D"},
      {"mark between joining letters", U"\u0628\u064E\u0628", U"\uFE90\u064E\uFE91"},
      {"mark after a word-final letter", U"\u0628\u0628\u064B", U"\u064B\uFE90\uFE91"},
      // The initial form needs a following joining letter.
      {"beh before a full stop", U"\u0628.", U".\uFE8F"},
      {"beh before a digit", U"\u06281", U"1\uFE8F"},
      {"beh before a Latin letter", U"\u0628a", U"a\uFE8F"},
      {"beh before hamza", U"\u0628\u0621", U"\uFE80\uFE8F"},
      {"zero-width non-joiner", U"\u0628\u200C\u0628", U"\uFE8F\u200C\uFE8F"},
      {"non-joining characters clear the remembered forms", U"\u0628.\u0644\u0627", U"\uFEFB.\uFE8F"},
      // Brackets are mirrored in every right-to-left word.
      {"brackets in the second word of a run", U"(\u0628\u0628) \u0628\u0628",
       U"\uFE90\uFE91 (\uFE90\uFE91)"},
      {"guillemets in the second word of a run", U"\u00AB\u0628\u0628\u00BB \u0628\u0628",
       U"\uFE90\uFE91 \u00AB\uFE90\uFE91\u00BB"},
      {"brackets in every word", U"\u0628 [\u0628\u0628] \u0628 (\u0628)",
       U"(\uFE8F) \uFE8F [\uFE90\uFE91] \uFE8F"},
      // Spaces are kept as they are.
      {"two spaces", U"\u0628  \u0628", U"\uFE8F  \uFE8F"},
      {"three spaces", U"\u0628   \u0628", U"\uFE8F   \uFE8F"},
      {"two spaces before English", U"\u0628  abc", U"abc  \uFE8F"},
      {"spaces inside an English run", U"\u0628 ab  cd", U"ab  cd \uFE8F"},
      // Right-joining letters do not join the letter after them.
      {"yeh barree", U"\u06D2\u0628", U"\uFE8F\uFBAE"},
      {"yeh barree with hamza", U"\u06D3\u0628", U"\uFE8F\uFBB0"},
      {"oe", U"\u06C6\u0628", U"\uFE8F\uFBD9"},
      {"yu", U"\u06C9\u0628", U"\uFE8F\uFBE2"},
      {"beh yeh barree beh", U"\u0628\u06D2\u0628", U"\uFE8F\uFBAF\uFE91"},
      // Tatweel and the zero-width joiner join on both sides.
      {"beh tatweel gives the initial beh", U"\u0628\u0640", U"\u0640\uFE91"},
      {"tatweel beh gives the final beh", U"\u0640\u0628", U"\uFE90\u0640"},
      {"beh tatweel beh", U"\u0628\u0640\u0628", U"\uFE90\u0640\uFE91"},
      {"beh tatweel mark beh", U"\u0628\u0640\u064E\u0628", U"\uFE90\u064E\u0640\uFE91"},
      {"beh zero-width joiner", U"\u0628\u200D", U"\u200D\uFE91"},
      {"zero-width joiner beh", U"\u200D\u0628", U"\uFE90\u200D"},
      {"beh zero-width joiner beh", U"\u0628\u200D\u0628", U"\uFE90\u200D\uFE91"},
      {"lam tatweel alef is no ligature", U"\u0644\u0640\u0627", U"\uFE8E\u0640\uFEDF"},
      {"lam alef after tatweel takes the final form", U"\u0628\u0640\u0644\u0627", U"\uFEFC\u0640\uFE91"},
      // A bracket standing alone between right-to-left words is mirrored.
      {"bracket words around an Arabic word", U"\u0628 ( \u0628 )", U"( \uFE8F ) \uFE8F"},
      {"square bracket words", U"\u0628 [ \u0628\u0628 ] \u0628", U"\uFE8F [ \uFE90\uFE91 ] \uFE8F"},
      {"bracket words at the line edges", U"( \u0628 )", U"( \uFE8F )"},
      {"guillemet words", U"\u00AB \u0628 \u00BB \u0628", U"\uFE8F \u00AB \uFE8F \u00BB"},
      // A run of punctuation words that ends the line keeps its order and
      // its brackets; inside the line or at its start the run is mirrored.
      {"bracket pair around dots ends the line", U"\u0628 ( ... )", U"( ... ) \uFE8F"},
      {"bracket pair around an exclamation mark ends the line", U"\u0628 ( ! )", U"( ! ) \uFE8F"},
      {"empty bracket pair ends the line", U"\u0628 ( )", U"( ) \uFE8F"},
      {"empty bracket pair with two spaces ends the line", U"\u0628 (  )", U"(  ) \uFE8F"},
      {"guillemets around dots end the line", U"\u0628 \u00AB ... \u00BB", U"\u00AB ... \u00BB \uFE8F"},
      {"bracket pair around dots inside the line", U"\u0628 ( ... ) \u0628\u0628", U"\uFE90\uFE91 ( ... ) \uFE8F"},
      {"bracket pair around dots starts the line", U"( ... ) \u0628", U"\uFE8F ( ... )"},
  };
  for (const Mend& m : mends) {
    EXPECT_EQ(Hex(Shape(m.in)), Hex(m.out)) << m.name;
    EXPECT_EQ(Hex(testing::NormalizeChoices(testing::IcuVisual(m.in, true))), Hex(m.out)) << "ICU: " << m.name;
    bool marks = false;
    for (char32_t c : m.in) marks |= testing::IsMark(c);
    if (!marks) {
      EXPECT_EQ(Hex(testing::NormalizeChoices(testing::FriBidiVisual(m.in, true))), Hex(m.out))
          << "FriBidi: " << m.name;
    }
  }
  // Dal with small tah and reh with small v below show dal's and reh's forms
  // and, like them, never join the letter after them: the references agree
  // with the same words written with dal and reh.
  for (auto [letter, base] : {std::pair{U'\u0689', U'\u062F'}, std::pair{U'\u0693', U'\u0631'}}) {
    for (std::u32string in : {std::u32string{letter, U'\u0628'}, std::u32string{U'\u0628', letter, U'\u0628'},
                              std::u32string{U'\u0628', letter}}) {
      std::u32string asBase = in;
      std::replace(asBase.begin(), asBase.end(), letter, base);
      EXPECT_EQ(Hex(Shape(in)), Hex(testing::NormalizeChoices(testing::IcuVisual(asBase, true)))) << Hex(in);
      EXPECT_EQ(Hex(Shape(in)), Hex(testing::NormalizeChoices(testing::FriBidiVisual(asBase, true)))) << Hex(in);
    }
  }
  // Ae has no presentation forms of its own (the table shows heh goal), but
  // the letter after it stays unjoined all the same.
  EXPECT_EQ(Hex(Shape(U"\u06D5\u0628")), Hex(U"\uFE8F\uFBA6"));
}

// A character that is neither a table letter nor non-joining (a letter
// outside the table, U+FEFF, an already shaped form) comes out unchanged and
// leaves the remembered forms alone: the letters on both sides join towards
// it alike. Non-joining characters still part the letters around them.
TEST(RTLConvert, CharactersThatMayJoinLeaveTheRememberedForms) {
  const Case cases[] = {
      {"veh between behs", U"\u0628\u06A4\u0628", U"\uFE90\u06A4\uFE91"},
      {"lam with small v between behs", U"\u0628\u06B5\u0628", U"\uFE90\u06B5\uFE91"},
      {"heh with yeh above between behs", U"\u0628\u06C0\u0628", U"\uFE90\u06C0\uFE91"},
      {"U+FEFF between behs", U"\u0628\uFEFF\u0628", U"\uFE90\uFEFF\uFE91"},
      {"a shaped medial beh between behs", U"\u0628\uFE92\u0628", U"\uFE90\uFE92\uFE91"},
      {"veh before beh", U"\u06A4\u0628", U"\uFE90\u06A4"},
      {"veh ends the word", U"\u0628\u06A4", U"\u06A4\uFE8F"},
      {"two letters outside the table", U"\u0628\u06A4\u06B5\u0628", U"\uFE90\u06B5\u06A4\uFE91"},
      {"a full stop still parts the behs", U"\u0628.\u0628", U"\uFE8F.\uFE8F"},
      {"a digit still parts the behs", U"\u06281\u0628", U"\uFE8F1\uFE8F"},
      {"ddal (right-joining, outside the table) parts them", U"\u0628\u0688\u0628", U"\uFE8F\u0688\uFE8F"},
  };
  ExpectCases(cases);
}

// A line of letter words alone is written as shaped; with the Allah
// ligature in it the layout runs in full. On a thread of its own (buffers
// that never held a line this long) every word must still be laid out.
TEST(RTLConvert, AllahLigatureInALongLineOfLetterWords) {
  std::u32string in = U"\u0627\u0644\u0644\u0647", out;
  for (int k = 0; k < 300; ++k) {
    in += U" \u0628\u0628";
    out += U"\uFE90\uFE91 ";
  }
  out += U"\uFDF2";
  std::u32string got;
  std::thread([&] { got = Shape(in); }).join();
  EXPECT_EQ(Hex(got), Hex(out));
}

TEST(RTLConvert, ParallelCallsGiveTheSameResults) {
  std::vector<std::u32string> inputs = {
      U"\u0628\u0644\u0627 hello (\u0628\u0628) 12 \u0661\u0662",
      U"\u0627\u0644\u0644\u0647 \u0628  x+1",
      U"a \u0628\u0628 b",
  };
  std::vector<std::string> expected;
  for (const auto& in : inputs) expected.push_back(RTL::Convert(U8(in), NF::Farsi, false));
  std::vector<std::thread> threads;
  std::vector<int> bad(8, 0);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 2000; ++round) {
        const size_t k = static_cast<size_t>(round + t) % inputs.size();
        // Alternate the settings so overlapping calls would disturb each other.
        if (round % 2) {
          if (RTL::Convert(U8(inputs[k]), NF::Farsi, false) != expected[k]) ++bad[static_cast<size_t>(t)];
        } else {
          RTL::Convert(U8(inputs[k]), NF::English, true);
        }
      }
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(bad[static_cast<size_t>(t)], 0) << "thread " << t;
}

}  // namespace
}  // namespace RTLService
