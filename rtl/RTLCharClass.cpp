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
  size_t counts[kWordClasses] = {};
  for (char32_t c : thisWord) ++counts[flags::WordClass(c)];
  return ClassifyCounts(counts, thisWord.size());
}

WordClass ClassifyCounts(const size_t (&counts)[kWordClasses], size_t size) {
  const size_t punct = counts[0], ltrNum = counts[1], rtlNum = counts[2], ltrChar = counts[3], rtlChar = counts[4];
  WordClass w;
  w.hasPunctuation = punct > 0;
  w.hasLTRNum = ltrNum > 0;
  w.hasRTLNum = rtlNum > 0;
  w.hasLTRChar = ltrChar > 0;
  w.hasRTLChar = rtlChar > 0;
  const bool noLetters = ltrChar == 0 && rtlChar == 0;
  const bool noDigits = ltrNum == 0 && rtlNum == 0;
  w.isRTLMath = punct > 0 && noLetters && ltrNum == 0;
  w.isEngMath = punct > 0 && noLetters && rtlNum == 0;
  w.isAllLTR = ltrChar > 0 && rtlChar == 0 && noDigits;
  w.isAllRTL = rtlChar > 0 && ltrChar == 0 && noDigits;
  w.isAllPunctuation = punct == size;
  w.isRTLNumber = rtlNum > 0 && rtlNum == size;
  return w;
}

}  // namespace RTLService
