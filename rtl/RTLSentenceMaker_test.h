#pragma once
// Test and bench support: the Debian Arabic and Farsi word lists and the
// generated sentence kinds that the shaper is compared with ICU on (and
// raced against it on). Sentences are made of dictionary words (no marks,
// no Allah spellings, only letters with forms of their own), English words,
// numbers, punctuation and spaces.
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "rtl/RTLLetterShaper.h"
#include "rtl/RTLTestSupport.h"

namespace RTLService::testing::sentences {

inline constexpr const char* kArabicWords = "/usr/share/hunspell/ar.dic";
inline constexpr const char* kFarsiWords = "/usr/share/hunspell/fa_IR.dic";

// Letters whose table row has no Unicode forms of its own (shown with another
// letter's forms), which the references shape differently.
inline bool HasBorrowedForms(char32_t c) {
  switch (c) {
    case 0x0672: case 0x0673: case 0x067C: case 0x0689: case 0x0693: case 0x06AB: case 0x06BC: case 0x06CE:
    case 0x06D5:
      return true;
    default:
      return false;
  }
}

// Debian's word lists: one word a line, hunspell affix flags after "/".
inline std::vector<std::string> ReadWords(const char* path) {
  std::vector<std::string> words;
  std::ifstream f(path);
  for (std::string line; std::getline(f, line);) {
    if (auto slash = line.find('/'); slash != std::string::npos) line.resize(slash);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) words.push_back(line);
  }
  return words;
}

inline bool IsArabicWord(std::u32string_view w) {
  if (w.empty()) return false;
  for (char32_t c : w)
    if (!((c >= 0x0621 && c <= 0x065F) || (c >= 0x0670 && c <= 0x06FF) || c == 0x200C)) return false;
  return true;
}

// The ICU shaper treats alef maksura as right-joining; FriBidi and
// ArabicShaping.txt let it join the letter after it.
inline bool AlefMaksuraJoinsNext(std::u32string_view w) {
  for (size_t k = 0; k < w.size(); ++k) {
    if (w[k] != 0x0649) continue;
    size_t j = k + 1;
    while (j < w.size() && testing::IsMark(w[j])) ++j;
    if (j < w.size() && FindLetterForms(w[j])) return true;
  }
  return false;
}

class SentenceMaker {
 public:
  explicit SentenceMaker(unsigned seed) : _rng(seed) {
    for (const char* path : {kArabicWords, kFarsiWords}) {
      for (const auto& w : ReadWords(path)) {
        const std::u32string u = U32(w);
        bool ok = IsArabicWord(u) && u.find(U"\u0644\u0644\u0647") == std::u32string::npos &&
                  u.find(U"\u0644\u0644\u0629") == std::u32string::npos && !AlefMaksuraJoinsNext(u);
        for (char32_t c : u) ok = ok && FindLetterForms(c) && !HasBorrowedForms(c);
        if (ok && _arabic.size() < 200000 && Pick(4) == 0) _arabic.push_back(w);
      }
    }
  }

  bool Ready() const { return _arabic.size() > 1000; }

  std::string Arabic(bool punctuation = true) {
    std::string w = _arabic[Pick(_arabic.size())];
    if (!punctuation) return w;
    switch (Pick(12)) {
      case 0: return w + ".";
      case 1: return w + "\xD8\x8C";  // Arabic comma
      case 2: return w + "\xD8\x9F";  // Arabic question mark
      case 3: return "(" + w + ")";
      case 4: return "\xC2\xAB" + w + "\xC2\xBB";
      case 5: return w + ":";
      case 6: return "[" + w + "]";
      case 7: return w + "!";
      default: return w;
    }
  }
  std::string English() {
    static const char* kWords[] = {"hello", "World", "game", "Level", "OK", "iPhone", "email", "Sorva", "VIP", "x2"};
    std::string w = kWords[Pick(std::size(kWords))];
    if (Pick(6) == 0) w += " " + std::string(kWords[Pick(std::size(kWords))]);
    return w;
  }
  std::string Number() {
    std::string n = std::to_string(Pick(100000));
    switch (Pick(5)) {
      case 0: {
        std::u32string a;
        for (char c : n) a += static_cast<char32_t>(0x0660 + (c - '0'));
        return U8(a);
      }
      case 1: return n + "." + std::to_string(Pick(100));
      case 2: return std::to_string(Pick(24)) + ":" + std::to_string(10 + Pick(50));
      case 3: return "3.14";
      default: return n;
    }
  }

  // Arabic words with foreign items (English, numbers) that never touch
  // each other; with englishEdges, English at the first or last place too.
  std::string Sentence(bool foreign, bool numbers, bool englishEdges) {
    std::vector<std::string> parts;
    const size_t n = 2 + Pick(7);
    bool lastForeign = true;
    for (size_t i = 0; i < n; ++i) {
      if (!lastForeign && foreign && Pick(3) == 0) {
        parts.push_back(numbers && Pick(2) ? Number() : English());
        lastForeign = true;
      } else {
        parts.push_back(Arabic());
        lastForeign = false;
      }
    }
    if (englishEdges) {
      if (Pick(2) && !IsForeign(parts.front())) parts.insert(parts.begin(), English());
      else if (!IsForeign(parts.back())) parts.push_back(English());
    }
    return Join(parts);
  }

  // Arabic words alone: no punctuation, no foreign words.
  std::string PureArabic() {
    std::vector<std::string> parts;
    const size_t n = 3 + Pick(8);
    for (size_t i = 0; i < n; ++i) parts.push_back(Arabic(false));
    return Join(parts);
  }

  // A left-to-right sentence with Arabic words inside.
  std::string LtrSentence(bool punctuation) {
    std::vector<std::string> parts;
    const size_t n = 3 + Pick(6);
    for (size_t i = 0; i < n; ++i) parts.push_back(Pick(3) == 0 ? Arabic(punctuation) : English());
    return Join(parts);
  }

  // Words parted by runs of one to three spaces, with spaces at the edges
  // now and then.
  std::string Spaced(bool ltr) {
    std::string s = ltr ? LtrSentence(false) : Sentence(true, true, true);
    std::string out;
    for (char c : s) out += c == ' ' ? std::string(1 + Pick(3), ' ') : std::string(1, c);
    if (Pick(4) == 0) out = " " + out;
    if (Pick(4) == 0) out += "  ";
    return out;
  }

  // Arabic words with brackets set apart by spaces around some of them; in a
  // left-to-right line, between Arabic words inside an English sentence.
  std::string BracketWords(bool ltr) {
    static const char* kPairs[][2] = {{"(", ")"}, {"[", "]"}, {"{", "}"}, {"\xC2\xAB", "\xC2\xBB"}};
    std::vector<std::string> parts;
    const size_t n = 2 + Pick(5);
    for (size_t i = 0; i < n; ++i) parts.push_back(Arabic(false));
    const size_t open = Pick(n), close = open + 1 + Pick(n - open);
    const auto& pair = kPairs[Pick(std::size(kPairs))];
    parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(close), pair[1]);
    parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(open), pair[0]);
    if (ltr) {
      parts.insert(parts.begin(), "Arabic");
      if (open > 0 && close < n) parts.push_back("text");  // the bracketed words lie between Arabic words
    }
    return Join(parts);
  }

  // Arabic words with a run of punctuation words (a bracket pair or quotes
  // around dots, marks or nothing, or marks alone) at the end of the line,
  // inside it or at its start.
  std::string PunctuationRun() {
    static const char* kPairs[][2] = {{"(", ")"}, {"[", "]"}, {"{", "}"}, {"\xC2\xAB", "\xC2\xBB"}, {"\"", "\""}};
    static const char* kMarks[] = {"...", "!", "?", "!!", "?!", "\xD8\x9F", "\xD8\x8C", ".", ":", "-", "*", "'",
                                   "..", "!!!", "!?!"};
    std::vector<std::string> run;
    const size_t inner = Pick(3);
    for (size_t i = 0; i < inner + (Pick(3) == 0 ? 2 : 0); ++i) run.push_back(kMarks[Pick(std::size(kMarks))]);
    if (run.size() < 2 || Pick(3) > 0) {
      const auto& pair = kPairs[Pick(std::size(kPairs))];
      run.insert(run.begin(), pair[0]);
      run.push_back(pair[1]);
    }
    std::vector<std::string> parts;
    const size_t n = 1 + Pick(5);
    for (size_t i = 0; i < n; ++i) parts.push_back(Arabic(Pick(4) == 0));
    const size_t where = Pick(3);  // 0 at the end, 1 inside, 2 at the start
    const size_t at = where == 0 || n == 1 ? n : where == 2 ? 0 : 1 + Pick(n - 1);
    parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(at), Join(run));
    return Join(parts);
  }

  // Numbers next to each other or to English words, and numbers glued to
  // signs: the layout orders these its own way.
  std::string AdjacentNumbers() {
    static const char* kGlued[] = {"+", "-", "%", "#", "$"};
    std::vector<std::string> parts = {Arabic(), Number(), Pick(2) ? Number() : English(), Arabic()};
    if (Pick(2)) parts[1] = std::string(kGlued[Pick(5)]) + std::to_string(Pick(1000));
    return Join(parts);
  }

 private:
  static bool IsForeign(const std::string& w) { return !w.empty() && static_cast<unsigned char>(w[0]) < 0x80; }
  static std::string Join(const std::vector<std::string>& parts) {
    std::string s;
    for (const auto& p : parts) s += (s.empty() ? "" : " ") + p;
    return s;
  }
  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(_rng); }

  std::mt19937 _rng;
  std::vector<std::string> _arabic;
};

struct SentenceKind {
  const char* name;
  bool rtl;  // the line's base direction is right to left
  std::function<std::string()> make;
};

// The kinds compared with ICU (and FriBidi) in full.
inline std::vector<SentenceKind> SentenceKinds(SentenceMaker& maker) {
  return {
    {"Arabic sentences with punctuation and brackets", true, [&] { return maker.Sentence(false, false, false); }},
    {"Arabic with embedded English words", true, [&] { return maker.Sentence(true, false, false); }},
    {"Arabic with English and numbers (ASCII, Arabic-Indic, decimals, times)", true,
     [&] { return maker.Sentence(true, true, false); }},
    {"English at either edge", true, [&] { return maker.Sentence(true, true, true); }},
    {"left-to-right-context lines", false, [&] { return maker.LtrSentence(false); }},
    {"runs of spaces", true, [&] { return maker.Spaced(false); }},
    {"runs of spaces in left-to-right-context lines", false, [&] { return maker.Spaced(true); }},
    {"bracket words among Arabic words", true, [&] { return maker.BracketWords(false); }},
    {"runs of punctuation words among Arabic words", true, [&] { return maker.PunctuationRun(); }},
    {"texts of several lines", true,
     [&] { return maker.Sentence(true, true, true) + "\n" + maker.Sentence(true, true, false) + "\n\n" +
                  maker.Sentence(false, false, false); }},
  };
}

}  // namespace RTLService::testing::sentences
