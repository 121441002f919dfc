#pragma once
// Character classes behind the right-to-left shaper: which characters are
// punctuation, marks or non-joining, bracket mirroring and the per-word
// classification that the word layout decides on. All tests take one code
// point; everything above the Basic Multilingual Plane is left to right.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace RTLService {

bool IsPunctuation(char32_t c);
// Combining marks (harakat and the like): transparent to joining.
bool IsDiacritic(char32_t c);
// True for characters that never join the letter after them: digits,
// punctuation, right-joining letters and everything left to right, except
// tatweel and the zero-width joiner, which join on both sides.
bool IsNonJoining(char32_t c);
// The other member of a bracket pair, or c itself.
char32_t MirrorChar(char32_t c);

struct WordClass {
  bool isRTLMath = false;
  bool isEngMath = false;
  bool isAllLTR = false;
  bool isAllRTL = false;
  bool isAllPunctuation = false;
  bool isRTLNumber = false;
  bool hasRTLChar = false;
  bool hasRTLNum = false;
  bool hasLTRChar = false;
  bool hasLTRNum = false;
  bool hasPunctuation = false;
};

WordClass ClassifyWord(std::u32string_view thisWord);

// The classification by the set of classes a word's characters fall into
// (each character into the first that fits), for callers that collect the
// set as they find the characters: bit 0 punctuation, 1 ASCII digit, 2
// right-to-left digit, 3 left to right, 4 right-to-left letter
// (flags::WordClassBit). Every character counts in exactly one class, so
// which classes occur decides every flag ("all punctuation" holds for an
// empty word too).
constexpr WordClass ClassifyClasses(uint8_t classes) {
  const bool punct = classes & 1, ltrNum = classes & 2, rtlNum = classes & 4, ltrChar = classes & 8,
             rtlChar = classes & 16;
  WordClass w;
  w.hasPunctuation = punct;
  w.hasLTRNum = ltrNum;
  w.hasRTLNum = rtlNum;
  w.hasLTRChar = ltrChar;
  w.hasRTLChar = rtlChar;
  const bool noLetters = !ltrChar && !rtlChar;
  const bool noDigits = !ltrNum && !rtlNum;
  w.isRTLMath = punct && noLetters && !ltrNum;
  w.isEngMath = punct && noLetters && !rtlNum;
  w.isAllLTR = ltrChar && !rtlChar && noDigits;
  w.isAllRTL = rtlChar && !ltrChar && noDigits;
  w.isAllPunctuation = (classes & ~1) == 0;
  w.isRTLNumber = classes == 4;
  return w;
}

inline constexpr auto kWordClassesTable = [] {
  std::array<WordClass, 32> t{};
  for (uint8_t c = 0; c < 32; ++c) t[c] = ClassifyClasses(c);
  return t;
}();

// The same, looked up (for the shaper's hot path).
inline const WordClass& WordClassOfClasses(uint8_t classes) { return kWordClassesTable[classes & 31]; }

}  // namespace RTLService
