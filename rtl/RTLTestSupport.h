#pragma once
// Test-only helpers: UTF conversions, hex dumps and the two reference
// shapers (ICU and GNU FriBidi) the shaper is compared with. Header-only so
// the library itself links neither.
#include <fribidi.h>
#include <unicode/ubidi.h>
#include <unicode/ushape.h>

#include <cstdio>
#include <string>
#include <vector>

namespace RTLService::testing {

inline std::string U8(std::u32string_view s) {
  std::string o;
  for (char32_t c : s) {
    if (c < 0x80) {
      o += static_cast<char>(c);
    } else if (c < 0x800) {
      o += static_cast<char>(0xC0 | (c >> 6));
      o += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      o += static_cast<char>(0xE0 | (c >> 12));
      o += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      o += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      o += static_cast<char>(0xF0 | (c >> 18));
      o += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      o += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      o += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return o;
}

// Assumes valid UTF-8 (texts the tests made themselves or Debian's word lists).
inline std::u32string U32(std::string_view s) {
  std::u32string o;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    int n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < n && i + k < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    o += c;
    i += n;
  }
  return o;
}

inline std::string Hex(std::u32string_view s) {
  std::string o;
  char b[12];
  for (char32_t c : s) {
    std::snprintf(b, sizeof b, "%s%04X", o.empty() ? "" : " ", static_cast<unsigned>(c));
    o += b;
  }
  return o;
}

inline bool IsMark(char32_t c) { return (c >= 0x064B && c <= 0x065F) || c == 0x0670; }

// ICU: letter shaping with Lam-Alef resize, then right-to-left (or
// left-to-right) reordering with mirroring.
inline std::u32string IcuVisual(std::u32string_view in, bool rtl) {
  std::u16string s;
  for (char32_t c : in) {
    if (c < 0x10000) {
      s += static_cast<char16_t>(c);
    } else {
      s += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      s += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  UErrorCode e = U_ZERO_ERROR;
  std::vector<UChar> shaped(s.size() + 8);
  const int32_t n = u_shapeArabic(reinterpret_cast<const UChar*>(s.data()), static_cast<int32_t>(s.size()),
                                  shaped.data(), static_cast<int32_t>(shaped.size()),
                                  U_SHAPE_LETTERS_SHAPE | U_SHAPE_LAMALEF_RESIZE | U_SHAPE_TEXT_DIRECTION_LOGICAL, &e);
  if (U_FAILURE(e)) return U"<icu shape failed>";
  UBiDi* bidi = ubidi_openSized(n, 0, &e);
  ubidi_setPara(bidi, shaped.data(), n, rtl ? UBIDI_RTL : UBIDI_LTR, nullptr, &e);
  std::vector<UChar> out(static_cast<size_t>(n) + 8);
  const int32_t m = ubidi_writeReordered(bidi, out.data(), static_cast<int32_t>(out.size()), UBIDI_DO_MIRRORING, &e);
  ubidi_close(bidi);
  if (U_FAILURE(e)) return U"<icu bidi failed>";
  std::u32string r;
  for (int32_t k = 0; k < m; ++k) r += static_cast<char32_t>(out[static_cast<size_t>(k)]);
  // ICU shapes the harakat too; fold them back to the marks themselves.
  for (char32_t& c : r) {
    if (c >= 0xFE70 && c <= 0xFE7F && c != 0xFE73 && c != 0xFE75) {
      static constexpr char32_t kMarks[] = {0x064B, 0x064B, 0x064C, 0, 0x064D, 0, 0x064E, 0x064E,
                                            0x064F, 0x064F, 0x0650, 0x0650, 0x0651, 0x0651, 0x0652, 0x0652};
      c = kMarks[c - 0xFE70];
    }
  }
  return r;
}

// GNU FriBidi's log2vis: joining, shaping, Lam-Alef ligatures (whose
// consumed cell it fills with U+FEFF), mirroring. It keeps marks after their
// base in visual order, so callers compare texts with marks only via ICU.
inline std::u32string FriBidiVisual(std::u32string_view in, bool rtl) {
  std::vector<FriBidiChar> s(in.begin(), in.end()), v(in.size() + 1);
  FriBidiParType dir = rtl ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
  if (!fribidi_log2vis(s.data(), static_cast<FriBidiStrIndex>(s.size()), &dir, v.data(), nullptr, nullptr, nullptr))
    return U"<fribidi failed>";
  std::u32string r;
  for (size_t k = 0; k < in.size(); ++k)
    if (v[k] != 0xFEFF) r += static_cast<char32_t>(v[k]);
  return r;
}

// A reference applied to each line of a text on its own, the lines joined
// with "\n" again: the references would reorder a whole text as one.
template <class Reference>
std::u32string PerLine(Reference reference, std::u32string_view in, bool rtl) {
  std::u32string out;
  for (;;) {
    const size_t nl = in.find(U'\n');
    out += reference(in.substr(0, nl), rtl);
    if (nl == std::u32string_view::npos) return out;
    out += U'\n';
    in.remove_prefix(nl + 1);
  }
}

// Where the references and our letter-form table pick different code points
// for the same glyph: hamza, Farsi yeh, keheh and the Uighur alef maksura.
inline std::u32string NormalizeChoices(std::u32string s) {
  for (char32_t& c : s) {
    if (c == 0x0621) c = 0xFE80;
    else if (c >= 0xFBFC && c <= 0xFBFF) c = U"\uFEEF\uFEF0\uFEF3\uFEF4"[c - 0xFBFC];
    else if (c >= 0xFB8E && c <= 0xFB91) c = 0xFED9 + (c - 0xFB8E);
    else if (c == 0xFBE8) c = 0xFEF3;
    else if (c == 0xFBE9) c = 0xFEF4;
  }
  return s;
}

}  // namespace RTLService::testing
