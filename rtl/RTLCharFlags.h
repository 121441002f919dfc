#pragma once
// One flag byte per BMP code point, computed at compile time, so that the
// character tests on the shaper's hot path are a single load each.
#include <array>
#include <cstdint>
#include <utility>

namespace RTLService::flags {

enum : uint8_t {
  kRTL = 1,
  kPunct = 2,
  kMark = 4,
  kRightJoining = 8,
  kRTLDigit = 16,
  kLTRDigit = 32,
  kJoinCausing = 64,
  kNonJoining = 128,  // derived from the others (below)
};

constexpr std::array<uint8_t, 0x10000> Build() {
  std::array<uint8_t, 0x10000> f{};
  auto range = [&f](char32_t lo, char32_t hi, uint8_t bit) {
    for (char32_t c = lo; c <= hi; ++c) f[c] |= bit;
  };
  range(0x0590, 0x06FF, kRTL);
  range(0x0750, 0x077F, kRTL);
  range(0x08A0, 0x08FF, kRTL);
  range(0xFB50, 0xFDFF, kRTL);
  range(0xFE70, 0xFEFF, kRTL);
  range(0x0660, 0x0669, kRTLDigit);
  range(0x06F0, 0x06F9, kRTLDigit);
  range(U'0', U'9', kLTRDigit);

  for (char32_t c = 0x21; c < 0x7F; ++c)
    if (!((c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'))) f[c] |= kPunct;
  for (char32_t c : {0x00AB, 0x00BB, 0x00F7, 0x00D7, 0x060C, 0x060D, 0x060E, 0x060F, 0x061B, 0x061E, 0x061F,
                     0x0640, 0x066A, 0x066B, 0x066C, 0x066D, 0x06DD, 0x06DE, 0x06E9, 0xFD3E, 0xFD3F, 0xFDFA,
                     0xFDFB, 0x200E})
    f[c] |= kPunct;

  range(0x0591, 0x05C7, kMark);
  range(0x0610, 0x0615, kMark);
  range(0x0617, 0x061A, kMark);
  range(0x064B, 0x065F, kMark);
  range(0x0670, 0x0670, kMark);
  range(0x0674, 0x0674, kMark);
  range(0x06D6, 0x06DC, kMark);
  range(0x06DF, 0x06E8, kMark);
  range(0x06EA, 0x06ED, kMark);
  range(0xFE70, 0xFE74, kMark);
  range(0xFE76, 0xFE7F, kMark);

  for (char32_t c : {0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0627, 0x062F, 0x0630, 0x0631, 0x0632, 0x0648,
                     0x0653, 0x0671, 0x0672, 0x0673, 0x0675, 0x0676, 0x0677, 0x0688, 0x0691, 0x0698, 0x0773,
                     0x0774, 0xFB9E, 0xFE81, 0xFE83, 0xFE87, 0xFE8D, 0xEBA4,
                     // Yeh barree, its hamza form, oe, yu and ae only ever join the letter before them;
                     // so do dal with small tah and reh with small v below (they show dal's and reh's forms).
                     0x06C6, 0x06C9, 0x06D2, 0x06D3, 0x06D5, 0x0689, 0x0693})
    f[c] |= kRightJoining;
  // Tatweel and the zero-width joiner join on both sides without a form of their own.
  f[0x0640] |= kJoinCausing;
  f[0x200D] |= kJoinCausing;
  // Never joins the letter after it: digits, punctuation, right-joining
  // letters and everything left to right, but not the join-causing ones.
  for (auto& b : f)
    if (!(b & kJoinCausing) && ((b & (kPunct | kRightJoining | kRTLDigit)) != 0 || (b & kRTL) == 0)) b |= kNonJoining;
  return f;
}

inline constexpr std::array<uint8_t, 0x10000> kTable = Build();

inline uint8_t Of(char32_t c) { return c < 0x10000 ? kTable[c] : 0; }

// The word class of each flag byte as one bit, in the order the classes
// are tried: punctuation 1, ASCII digit 2, right-to-left digit 4, left to
// right 8, right-to-left letter 16.
inline constexpr std::array<uint8_t, 256> kWordClassBit = [] {
  std::array<uint8_t, 256> c{};
  for (unsigned f = 0; f < 256; ++f)
    c[f] = (f & kPunct) ? 1 : (f & kLTRDigit) ? 2 : (f & kRTLDigit) ? 4 : (f & kRTL) ? 16 : 8;
  return c;
}();
inline uint8_t WordClassBit(char32_t c) { return kWordClassBit[Of(c)]; }

// The mirror pairs ( ) [ ] { } < > and the guillemets, all below U+0100.
inline constexpr std::array<char32_t, 0x100> kMirror = [] {
  std::array<char32_t, 0x100> m{};
  for (char32_t c = 0; c < 0x100; ++c) m[c] = c;
  for (auto [a, b] : {std::pair<char32_t, char32_t>{U'(', U')'}, {U'[', U']'}, {U'{', U'}'}, {U'<', U'>'}, {0x00AB, 0x00BB}}) {
    m[a] = b;
    m[b] = a;
  }
  return m;
}();
inline char32_t Mirror(char32_t c) { return c < 0x100 ? kMirror[c] : c; }
inline bool RTL(char32_t c) { return (Of(c) & kRTL) != 0; }
inline bool Punct(char32_t c) { return (Of(c) & kPunct) != 0; }
inline bool Mark(char32_t c) { return (Of(c) & kMark) != 0; }
inline bool RTLDigit(char32_t c) { return (Of(c) & kRTLDigit) != 0; }
inline bool AnyDigit(char32_t c) { return (Of(c) & (kRTLDigit | kLTRDigit)) != 0; }
inline bool JoinCausing(char32_t c) { return (Of(c) & kJoinCausing) != 0; }
inline bool NonJoining(char32_t c) { return c >= 0x10000 || (kTable[c] & kNonJoining) != 0; }

}  // namespace RTLService::flags
