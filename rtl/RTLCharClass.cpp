#include "rtl/RTLCharClass.h"

#include <array>
#include <cstdint>

#include "rtl/RTL.h"

namespace RTLService {
namespace {

enum : uint8_t {
  kRTL = 1,
  kPunct = 2,
  kMark = 4,
  kRightJoining = 8,
};

// One flag byte per BMP code point, built once: every class test on the hot
// path is a single load.
struct Flags {
  std::array<uint8_t, 0x10000> f{};

  void Range(char32_t lo, char32_t hi, uint8_t bit) {
    for (char32_t c = lo; c <= hi; ++c) f[c] |= bit;
  }

  Flags() {
    Range(0x0590, 0x06FF, kRTL);
    Range(0x0750, 0x077F, kRTL);
    Range(0x08A0, 0x08FF, kRTL);
    Range(0xFB50, 0xFDFF, kRTL);
    Range(0xFE70, 0xFEFF, kRTL);

    for (char c : std::string_view("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~")) f[static_cast<unsigned char>(c)] |= kPunct;
    for (char32_t c : {0x00AB, 0x00BB, 0x00F7, 0x00D7, 0x060C, 0x060D, 0x060E, 0x060F, 0x061B, 0x061E, 0x061F,
                       0x0640, 0x066A, 0x066B, 0x066C, 0x066D, 0x06DD, 0x06DE, 0x06E9, 0xFD3E, 0xFD3F, 0xFDFA,
                       0xFDFB, 0x200E})
      f[c] |= kPunct;

    Range(0x0591, 0x05C7, kMark);
    Range(0x0610, 0x0615, kMark);
    Range(0x0617, 0x061A, kMark);
    Range(0x064B, 0x065F, kMark);
    Range(0x0670, 0x0670, kMark);
    Range(0x0674, 0x0674, kMark);
    Range(0x06D6, 0x06DC, kMark);
    Range(0x06DF, 0x06E8, kMark);
    Range(0x06EA, 0x06ED, kMark);
    Range(0xFE70, 0xFE74, kMark);
    Range(0xFE76, 0xFE7F, kMark);

    for (char32_t c : {0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0627, 0x062F, 0x0630, 0x0631, 0x0632, 0x0648,
                       0x0653, 0x0671, 0x0672, 0x0673, 0x0675, 0x0676, 0x0677, 0x0688, 0x0691, 0x0698, 0x0773,
                       0x0774, 0xFB9E, 0xFE81, 0xFE83, 0xFE87, 0xFE8D, 0xEBA4,
                       // Yeh barree, its hamza form, oe, yu and ae only ever join the letter before them.
                       0x06C6, 0x06C9, 0x06D2, 0x06D3, 0x06D5})
      f[c] |= kRightJoining;
  }
};

const Flags& Table() {
  static const Flags flags;
  return flags;
}

inline uint8_t FlagsOf(char32_t c) { return c < 0x10000 ? Table().f[c] : 0; }

}  // namespace

bool RTL::IsRTL(char32_t c) { return (FlagsOf(c) & kRTL) != 0; }
bool RTL::IsLTR(char32_t c) { return !IsRTL(c); }
bool RTL::IsRTLNumber(char32_t c) { return (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9); }
bool RTL::IsLTRNumber(char32_t c) { return c >= U'0' && c <= U'9'; }
bool RTL::IsNumber(char32_t c) { return IsLTRNumber(c) || IsRTLNumber(c); }

bool IsPunctuation(char32_t c) { return (FlagsOf(c) & kPunct) != 0; }
bool IsDiacritic(char32_t c) { return (FlagsOf(c) & kMark) != 0; }

bool IsNonJoining(char32_t c) {
  const uint8_t f = FlagsOf(c);
  return (f & (kPunct | kRightJoining)) != 0 || (f & kRTL) == 0 || RTL::IsRTLNumber(c);
}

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
  size_t punct = 0, ltrNum = 0, rtlNum = 0, ltrChar = 0, rtlChar = 0;
  for (char32_t c : thisWord) {
    if (IsPunctuation(c)) ++punct;
    else if (RTL::IsLTRNumber(c)) ++ltrNum;
    else if (RTL::IsRTLNumber(c)) ++rtlNum;
    else if (RTL::IsLTR(c)) ++ltrChar;
    else ++rtlChar;
  }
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
  w.isAllPunctuation = punct == thisWord.size();
  w.isRTLNumber = rtlNum > 0 && rtlNum == thisWord.size();
  return w;
}

}  // namespace RTLService
