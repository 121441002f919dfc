#include "rtl/RTLCharClass.h"

#include <array>
#include <cstdint>

#include "rtl/RTL.h"
#include "rtl/RTLCharFlags.h"

namespace RTLService {

bool RTL::IsRTL(char32_t c) { return flags::RTL(c); }
bool RTL::IsLTR(char32_t c) { return !IsRTL(c); }
bool RTL::IsRTLNumber(char32_t c) { return flags::RTLDigit(c); }
bool RTL::IsLTRNumber(char32_t c) { return c >= U'0' && c <= U'9'; }
bool RTL::IsNumber(char32_t c) { return IsLTRNumber(c) || IsRTLNumber(c); }

bool IsPunctuation(char32_t c) { return flags::Punct(c); }
bool IsDiacritic(char32_t c) { return flags::Mark(c); }
bool IsNonJoining(char32_t c) { return flags::NonJoining(c); }

char32_t MirrorChar(char32_t c) {
  switch (c) {
    case U'(': return U')';
    case U')': return U'(';
    case U'[': return U']';
    case U']': return U'[';
    case U'{': return U'}';
    case U'}': return U'{';
    case U'<': return U'>';
    case U'>': return U'<';
    case 0x00AB: return 0x00BB;
    case 0x00BB: return 0x00AB;
    default: return c;
  }
}

WordClass ClassifyWord(std::u32string_view thisWord) {
  uint8_t classes = 0;
  for (char32_t c : thisWord) classes |= flags::WordClassBit(c);
  return ClassifyClasses(classes);
}

namespace {

// Every character counts in exactly one class, so which classes occur
// decides every flag ("all punctuation" holds for an empty word too).
constexpr WordClass FromClasses(uint8_t classes) {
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

constexpr auto kByClasses = [] {
  std::array<WordClass, 32> t{};
  for (uint8_t c = 0; c < 32; ++c) t[c] = FromClasses(c);
  return t;
}();

}  // namespace

WordClass ClassifyClasses(uint8_t classes) { return kByClasses[classes & 31]; }

}  // namespace RTLService
