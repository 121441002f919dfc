#pragma once
// Character classes behind the right-to-left shaper: which characters are
// punctuation, marks or non-joining, bracket mirroring and the per-word
// classification that the word layout decides on. All tests take one code
// point; everything above the Basic Multilingual Plane is left to right.
#include <cstddef>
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

// The counting behind ClassifyWord, for callers that count the characters
// of a word as they find them (flags::WordClass): each character falls into
// the first class that fits (punctuation, ASCII digit, right-to-left digit,
// left to right, right-to-left letter).
inline constexpr size_t kWordClasses = 5;
WordClass ClassifyCounts(const size_t (&counts)[kWordClasses], size_t size);

}  // namespace RTLService
