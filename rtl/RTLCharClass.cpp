/*
 * Answers the character tests through the flags lookups and classifies a word from the set of
 * classes its characters fall into.
 */
#include "rtl/RTLCharClass.h"

#include <array>
#include <cstdint>

#include "rtl/RTL.h"
#include "rtl/RTLCharFlags.h"

namespace RTLService {

bool RTL::IsRTL(char32_t c) { return flags::RTL(c); }
// The plain complement of IsRTL: no character is neutral.
bool RTL::IsLTR(char32_t c) { return !IsRTL(c); }
bool RTL::IsRTLNumber(char32_t c) { return flags::RTLDigit(c); }
bool RTL::IsLTRNumber(char32_t c) { return c >= U'0' && c <= U'9'; }
bool RTL::IsNumber(char32_t c) { return IsLTRNumber(c) || IsRTLNumber(c); }

bool IsPunctuation(char32_t c) { return flags::Punct(c); }
bool IsDiacritic(char32_t c) { return flags::Mark(c); }
bool IsNonJoining(char32_t c) { return flags::NonJoining(c); }

char32_t MirrorChar(char32_t c) { return flags::Mirror(c); }

WordClass ClassifyWord(std::u32string_view thisWord) {
  // Order and repeats don't matter: "12+3" collects 2 and 1, so 3, which sets isEngMath.
  uint8_t classes = 0;
  for (char32_t c : thisWord) classes |= flags::WordClassBit(c);
  return ClassifyClasses(classes);
}

}  // namespace RTLService
