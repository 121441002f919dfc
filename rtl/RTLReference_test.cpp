// Differential tests: our shaper against ICU and GNU FriBidi on the Arabic
// and Farsi word lists and on generated sentences. Differences that the
// shaper makes on purpose are counted apart and never compared.
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "rtl/RTL.h"
#include "rtl/RTLCharClass.h"
#include "rtl/RTLLetterShaper.h"
#include "rtl/RTLSentenceMaker_test.h"
#include "rtl/RTLTestSupport.h"

namespace RTLService {
namespace {

using testing::FriBidiVisual;
using testing::Hex;
using testing::IcuVisual;
using testing::NormalizeChoices;
using namespace testing::sentences;
using testing::U32;
using testing::U8;

struct Tally {
  std::map<std::string, int> excluded;
  int compared = 0, icuMatches = 0, friBidiCompared = 0, friBidiMatches = 0;
  int runsAsWritten = 0;         // lines ending in a punctuation run, checked apart
  int punctuationOwnOrder = 0;   // of the excluded: the layout's own order of punctuation words
  std::vector<std::string> failures;

  void Fail(const std::string& what) {
    if (failures.size() < 20) failures.push_back(what);
  }
};

bool IsPunctuationWord(std::u32string_view w) {
  if (w.empty()) return false;
  for (char32_t c : w)
    if (!IsPunctuation(c)) return false;
  return true;
}

// A word of two or more punctuation characters that is no palindrome: the
// layout shows it in its written order, ICU reversed.
bool HasOneWayPunctuationWord(std::u32string_view in) {
  for (size_t from = 0; from <= in.size();) {
    size_t end = in.find_first_of(U" \n", from);
    if (end == std::u32string_view::npos) end = in.size();
    const std::u32string_view w = in.substr(from, end - from);
    if (w.size() > 1 && IsPunctuationWord(w) && !std::equal(w.begin(), w.end(), w.rbegin())) return true;
    from = end + 1;
  }
  return false;
}

// Punctuation words after the last word of a right-to-left line that does
// not end in punctuation stand at the line's left edge, where the layout
// keeps a run of them in its written order (so "( ... )" shows as written);
// ICU reverses and mirrors the run. What that means for one line: nothing
// (no such run, or one that reads the same both ways), a run that ends the
// line after a right-to-left word (checked as written), or a reason not to
// compare.
struct PunctuationTail {
  std::u32string_view head, run;  // run not empty: the line is head + " " + run
  const char* exclusion = nullptr;
};

PunctuationTail PunctuationTailOf(std::u32string_view line) {
  std::vector<std::u32string_view> words;
  for (size_t from = 0;;) {
    const size_t space = line.find(U' ', from);
    words.push_back(line.substr(from, space - from));
    if (space == std::u32string_view::npos) break;
    from = space + 1;
  }
  size_t s = words.size();
  while (s > 0 && !words[s - 1].empty() && IsPunctuation(words[s - 1].back())) --s;
  PunctuationTail tail;
  // Arabic punctuation there counts as right to left where it starts a word
  // in visual order and as punctuation elsewhere, which parts such runs.
  bool arabicPunctuation = false, run = false;
  for (size_t k = s; k < words.size(); ++k) {
    arabicPunctuation |= std::any_of(words[k].begin(), words[k].end(), [](char32_t c) { return RTL::IsRTL(c) && IsPunctuation(c); });
    run |= k > s && IsPunctuationWord(words[k]) && IsPunctuationWord(words[k - 1]);
  }
  if (run && arabicPunctuation) {
    tail.exclusion = "Arabic punctuation among punctuation words at the left edge (taken for a right-to-left word)";
    return tail;
  }
  for (size_t k = s; k < words.size();) {
    size_t e = k;
    while (e < words.size() && IsPunctuationWord(words[e])) ++e;
    if (e - k > 1) {
      const size_t from = static_cast<size_t>(words[k].data() - line.data());
      const std::u32string_view run = line.substr(from, static_cast<size_t>(words[e - 1].end() - words[k].begin()));
      if (IcuVisual(run, true) != run) {
        if (k == s && e == words.size() && s > 0 && std::any_of(words[s - 1].begin(), words[s - 1].end(), RTL::IsRTL)) {
          tail.head = line.substr(0, from - 1);
          tail.run = run;
        } else {
          tail.exclusion = "a punctuation run before words that end in punctuation, in its written order";
          return tail;
        }
      }
    }
    k = e == k ? k + 1 : e;
  }
  return tail;
}

void CompareOne(std::u32string_view in, bool rtl, Tally& t) {
  const std::u32string ours = U32(RTL::Convert(U8(in), RTL::NumberFormat::Context, !rtl));
  if (ours.find(0xFDF2) != std::u32string::npos) {
    ++t.excluded["Allah ligature"];
    return;
  }
  if (rtl && HasOneWayPunctuationWord(in)) {
    ++t.excluded["a punctuation word that reads otherwise backwards (\"?!\"), laid out as written like a formula"];
    ++t.punctuationOwnOrder;
    return;
  }
  if (rtl && in.find(U'\n') == std::u32string_view::npos) {
    const PunctuationTail tail = PunctuationTailOf(in);
    if (tail.exclusion) {
      ++t.excluded[tail.exclusion];
      ++t.punctuationOwnOrder;
      return;
    }
    if (!tail.run.empty()) {
      // The run first as written, then ICU's result for the rest of the line.
      ++t.runsAsWritten;
      const std::u32string expected = std::u32string(tail.run) + U" " + NormalizeChoices(IcuVisual(tail.head, true));
      if (ours != expected)
        t.Fail("punctuation run at the end " + U8(in) + "\n  in   " + Hex(in) + "\n  ours " + Hex(ours) +
               "\n  want " + Hex(expected));
      return;
    }
  }
  for (char32_t c : in)
    if (HasBorrowedForms(c) || (!FindLetterForms(c) && c >= 0x0622 && c <= 0x06FF && !RTL::IsRTLNumber(c) &&
                               !testing::IsMark(c) && c != 0x0640 && !(c >= 0x060C && c <= 0x061F) &&
                               !(c >= 0x066A && c <= 0x066D))) {
      ++t.excluded["letter without Unicode forms of its own or outside the table"];
      return;
    }
  ++t.compared;
  bool marks = false;
  for (char32_t c : in) marks |= testing::IsMark(c);
  if (AlefMaksuraJoinsNext(in)) {
    ++t.excluded["ICU: alef maksura before a letter"];
  } else if (NormalizeChoices(testing::PerLine(IcuVisual, in, rtl)) == ours) {
    ++t.icuMatches;
  } else {
    t.Fail("ICU " + U8(in) + "\n  in   " + Hex(in) + "\n  ours " + Hex(ours) + "\n  icu  " +
           Hex(NormalizeChoices(testing::PerLine(IcuVisual, in, rtl))));
  }
  if (marks) return;  // FriBidi keeps marks after their base
  ++t.friBidiCompared;
  if (NormalizeChoices(testing::PerLine(FriBidiVisual, in, rtl)) == ours)
    ++t.friBidiMatches;
  else
    t.Fail("FriBidi " + U8(in) + "\n  in   " + Hex(in) + "\n  ours " + Hex(ours) + "\n  fri  " +
           Hex(NormalizeChoices(testing::PerLine(FriBidiVisual, in, rtl))));
}

void Report(const char* what, int total, const Tally& t) {
  std::printf("%s: %d texts, %d compared; ICU matches %d of %d, FriBidi matches %d of %d\n", what, total, t.compared,
              t.icuMatches, t.compared - (t.excluded.count("ICU: alef maksura before a letter")
                                              ? t.excluded.at("ICU: alef maksura before a letter")
                                              : 0),
              t.friBidiMatches, t.friBidiCompared);
  if (t.runsAsWritten)
    std::printf("  punctuation run at the end in its written order, the rest compared with ICU: %d\n", t.runsAsWritten);
  for (const auto& [why, n] : t.excluded) std::printf("  not compared (%s): %d\n", why.c_str(), n);
  for (const auto& f : t.failures) ADD_FAILURE() << f;
}

void CompareDictionary(const char* path, const char* name) {
  const auto words = ReadWords(path);
  if (words.empty()) GTEST_SKIP() << path << " is missing (packages hunspell-ar, myspell-fa)";
  Tally t;
  int total = 0;
  for (const auto& w : words) {
    const std::u32string u = U32(w);
    if (!IsArabicWord(u)) continue;
    ++total;
    CompareOne(u, true, t);
  }
  Report(name, total, t);
  EXPECT_GT(t.compared, total * 9 / 10);
}

TEST(RTLReference, ArabicDictionary) { CompareDictionary(kArabicWords, "ar.dic words"); }
TEST(RTLReference, FarsiDictionary) { CompareDictionary(kFarsiWords, "fa_IR.dic words"); }

TEST(RTLReference, GeneratedSentences) {
  SentenceMaker maker(20240617);
  if (!maker.Ready()) GTEST_SKIP() << "word lists missing (packages hunspell-ar, myspell-fa)";
  const std::vector<SentenceKind> kinds = SentenceKinds(maker);
  for (const SentenceKind& k : kinds) {
    Tally t;
    const int n = 3000;
    for (int i = 0; i < n; ++i) CompareOne(U32(k.make()), k.rtl, t);
    Report(k.name, n, t);
    EXPECT_EQ(t.compared + t.runsAsWritten + t.punctuationOwnOrder, n) << k.name;
    EXPECT_GT(t.compared, n / 2) << k.name;
  }
  // Not compared: counted only, to show how far the layout's own ordering
  // goes from the references where it differs on purpose.
  const SentenceKind own[] = {
      {"adjacent numbers and numbers glued to signs", true, [&] { return maker.AdjacentNumbers(); }},
      {"left-to-right-context lines with punctuation on Arabic words", false, [&] { return maker.LtrSentence(true); }},
      {"bracket words among Arabic words in left-to-right-context lines", false, [&] { return maker.BracketWords(true); }},
  };
  for (const SentenceKind& k : own) {
    int same = 0;
    const int n = 1000;
    for (int i = 0; i < n; ++i) {
      const std::u32string in = U32(k.make());
      same += NormalizeChoices(IcuVisual(in, k.rtl)) == U32(RTL::Convert(U8(in), RTL::NumberFormat::Context, !k.rtl));
    }
    std::printf("%s (the layout's own order, not compared): %d of %d equal ICU\n", k.name, same, n);
  }
}

// Letters outside the table, as the references show them: every
// presentation form of such a letter folded back to the letter itself (ICU
// leaves some unshaped, FriBidi shapes them), so that only the forms of the
// table letters around them are compared.
std::map<char32_t, char32_t> FoldsOfOutsideLetters(std::u32string_view letters) {
  UErrorCode e = U_ZERO_ERROR;
  const UNormalizer2* nfkd = unorm2_getNFKDInstance(&e);
  auto decompose = [&](char32_t c) {
    UChar in[2] = {static_cast<UChar>(c), 0}, out[8];
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = unorm2_normalize(nfkd, in, 1, out, 8, &err);
    return U_SUCCESS(err) ? std::u16string(reinterpret_cast<const char16_t*>(out), static_cast<size_t>(n)) : u"";
  };
  std::map<char32_t, char32_t> fold;
  if (U_FAILURE(e)) return fold;
  for (char32_t x : letters)
    for (char32_t p = 0xFB50; p <= 0xFEFC; ++p)
      if (decompose(p) == decompose(x)) fold[p] = x;
  return fold;
}

// Words of table letters, tatweel, the zero-width joiner and non-joiner,
// letters outside the table and U+FEFF. The Lam-Alef ligature and joining
// through tatweel and ZWJ must agree with both references; where the
// shaper's own rule for letters outside the table (they pass the remembered
// forms on, whatever their joining type) gives another result than the
// references' joining types, the words are counted per kind.
TEST(RTLReference, GeneratedWordsWithJoinControlsAndLettersOutsideTheTable) {
  const std::u32string tableLetters = U"\u0628\u062A\u0644\u0645\u0647\u0639\u0633\u0627\u062F\u0631\u0648\u0622\u0646";
  const std::u32string controls = U"\u0640\u200D\u200C";
  const std::u32string outside = U"\u06A4\u06B5\u06A0\u0683\u06C0\u0688\u0691";
  const auto fold = FoldsOfOutsideLetters(outside);
  ASSERT_FALSE(fold.empty());
  auto isOutside = [&](char32_t c) { return outside.find(c) != std::u32string::npos; };
  auto joiningType = [](char32_t c) { return u_getIntPropertyValue(c, UCHAR_JOINING_TYPE); };
  // The joiners show nothing: where they stand among the visual order is
  // left out (the shaper lays them out as left-to-right characters), the
  // forms they make the letters take are compared.
  auto folded = [&](std::u32string v) {
    std::erase_if(v, [](char32_t c) { return c == 0x200C || c == 0x200D; });
    for (char32_t& c : v)
      if (auto it = fold.find(c); it != fold.end()) c = it->second;
    return NormalizeChoices(v);
  };
  // Where the shaper's result is foreseen to equal the references': every
  // run of outside letters is dual-joining, and either the character after
  // the run takes a joining form (so the forms passed on let the letter
  // before join) or the character before it cannot join forward anyway.
  auto foreseenEqual = [&](std::u32string_view w) {
    for (size_t k = 0; k < w.size();) {
      if (w[k] == 0xFEFF) return false;
      if (!isOutside(w[k])) {
        ++k;
        continue;
      }
      size_t e = k;
      while (e < w.size() && isOutside(w[e])) {
        if (joiningType(w[e]) != U_JT_DUAL_JOINING) return false;
        ++e;
      }
      const bool afterJoins = e < w.size() && (FindLetterForms(w[e]) || w[e] == 0x0640 || w[e] == 0x200D);
      const bool beforeJoinsForward =
          k > 0 && (w[k - 1] == 0x0640 || w[k - 1] == 0x200D ||
                    (FindLetterForms(w[k - 1]) && joiningType(w[k - 1]) == U_JT_DUAL_JOINING));
      if (!afterJoins && beforeJoinsForward) return false;
      k = e;
    }
    return true;
  };

  std::mt19937 rng(177);
  auto pick = [&](const std::u32string& from) { return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)]; };
  struct Kind {
    const char* name;
    int words = 0, foreseen = 0, icu = 0, friBidi = 0, friBidiCompared = 0;
  };
  Kind kinds[] = {{"table letters with tatweel, ZWJ and ZWNJ"},
                  {"with letters outside the table, foreseen equal"},
                  {"with letters outside the table or U+FEFF, the shaper's own rule"}};
  std::vector<std::string> failures;
  for (int round = 0; round < 20000; ++round) {
    std::u32string w;
    const int mode = round % 3;
    const size_t len = 2 + std::uniform_int_distribution<size_t>(0, 4)(rng);
    for (size_t k = 0; k < len; ++k) {
      const auto r = std::uniform_int_distribution<int>(0, 9)(rng);
      if (mode > 0 && r == 0) w += round % 7 == 0 ? char32_t{0xFEFF} : pick(outside);
      else if (r <= 3) w += pick(controls);
      else w += pick(tableLetters);
    }
    if (U32(RTL::Convert(U8(w))).find(0xFDF2) != std::u32string::npos) continue;  // the Allah ligature
    bool hasOutside = false;
    for (char32_t c : w) hasOutside |= isOutside(c) || c == 0xFEFF;
    Kind& kind = !hasOutside ? kinds[0] : foreseenEqual(w) ? kinds[1] : kinds[2];
    ++kind.words;
    const std::u32string ours = folded(U32(RTL::Convert(U8(w))));
    const std::u32string icu = folded(IcuVisual(w, true));
    const bool icuSame = icu == ours;
    kind.icu += icuSame;
    bool friSame = true;
    if (w.find(0xFEFF) == std::u32string::npos) {  // FriBidi's own filler character
      ++kind.friBidiCompared;
      friSame = folded(FriBidiVisual(w, true)) == ours;
      kind.friBidi += friSame;
    }
    if (&kind != &kinds[2] && (!icuSame || !friSame) && failures.size() < 20)
      failures.push_back(std::string(kind.name) + "\n  in   " + Hex(w) + "\n  ours " + Hex(ours) + "\n  icu  " + Hex(icu) +
                         "\n  fri  " + Hex(folded(FriBidiVisual(w, true))));
  }
  for (const Kind& k : kinds)
    std::printf("%s: %d words; ICU matches %d, FriBidi matches %d of %d\n", k.name, k.words, k.icu, k.friBidi,
                k.friBidiCompared);
  for (const auto& f : failures) ADD_FAILURE() << f;
  EXPECT_GT(kinds[0].words, 5000);
  EXPECT_GT(kinds[1].words, 1000);
}

}  // namespace
}  // namespace RTLService
