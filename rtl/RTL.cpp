#include "rtl/RTL.h"

#include <algorithm>
#include <string>
#include <vector>

#include "rtl/RTLCharClass.h"
#include "rtl/RTLCharFlags.h"
#include "rtl/RTLLetterShaper.h"

namespace RTLService {
namespace {

// ---- UTF-8 at the edges; code points inside -------------------------------

bool DecodeUtf8(std::string_view in, std::u32string& out) {
  out.clear();
  out.reserve(in.size());
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const auto* end = p + in.size();
  while (p < end) {
    const unsigned char b = *p;
    if (b < 0x80) {
      out.push_back(b);
      ++p;
      continue;
    }
    int n;
    char32_t cp, min;
    if ((b & 0xE0) == 0xC0) n = 1, cp = b & 0x1F, min = 0x80;
    else if ((b & 0xF0) == 0xE0) n = 2, cp = b & 0x0F, min = 0x800;
    else if ((b & 0xF8) == 0xF0) n = 3, cp = b & 0x07, min = 0x10000;
    else return false;
    if (end - p < n + 1) return false;
    for (int k = 1; k <= n; ++k) {
      if ((p[k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out.push_back(cp);
    p += n + 1;
  }
  return true;
}

// Writes c at p (room for 4 bytes); returns the bytes written.
size_t PutUtf8(char* p, char32_t c) {
  if (c < 0x80) {
    p[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    p[0] = static_cast<char>(0xC0 | (c >> 6));
    p[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    p[0] = static_cast<char>(0xE0 | (c >> 12));
    p[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    p[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  p[0] = static_cast<char>(0xF0 | (c >> 18));
  p[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  p[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  p[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

// ---- word layout ----------------------------------------------------------

constexpr char32_t kAllah = 0xFDF2;

// The word Allah as shaped, in visual order: heh or teh marbuta final, lam
// medial, lam initial, then nothing or one of the alef forms.
bool IsAllah(std::u32string_view w) {
  if (w.size() != 3 && w.size() != 4) return false;
  if ((w[0] != 0xFEEA && w[0] != 0xFE94) || w[1] != 0xFEE0 || w[2] != 0xFEDF) return false;
  if (w.size() == 3) return true;
  switch (w[3]) {
    case 0xFE8D: case 0x0627: case 0xFE83: case 0x0623: case 0x0672: return true;
    default: return false;
  }
}

bool IsFormulaOperator(char32_t c) {
  if (!flags::Punct(c)) return false;
  switch (c) {
    case U'+': case U'-': case U'*': case U'/': case U'^': case U'%': case U'=': case U'\\':
    case 0x00F7: case 0x00D7:
      return true;
    default:
      return false;
  }
}

// A word such as 12+3: inner operators with nothing right-to-left but digits
// between them. The text after the last operator is not checked.
bool TryFormula(std::u32string_view w) {
  bool hasOperator = false;
  size_t segment = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    if (i == 0 || i + 1 == w.size() || !IsFormulaOperator(w[i])) continue;
    for (size_t j = segment; j < i; ++j)
      if (flags::RTL(w[j]) && !flags::RTLDigit(w[j])) return false;
    hasOperator = true;
    segment = i + 1;
  }
  return hasOperator;
}

// Splits a visual-order word into punctuation, left-to-right and
// right-to-left runs; left-to-right runs come out in reading order.
// Rewrites w in place (the length never changes).
void ArrangeMixedWord(std::u32string& w, size_t off, size_t len, bool nextWordStartsWithRTL,
                      std::u32string& out, std::u32string& ltrFront, std::u32string& ltrTail) {
  enum class Run { None, Punct, LTR, RTL };
  Run run = Run::None;
  out.clear();
  ltrFront.clear();
  ltrTail.clear();
  // A left-to-right run grows at its front (characters reversed into reading
  // order) and, for punctuation that joins it, at its back.
  auto close = [&] {
    if (run == Run::LTR) {
      out.append(ltrFront.rbegin(), ltrFront.rend());
      out += ltrTail;
      ltrFront.clear();
      ltrTail.clear();
    }
  };
  auto open = [&](Run r) {
    if (run != r) {
      close();
      run = r;
    }
  };
  for (size_t k = off; k < off + len; ++k) {
    char32_t ch = w[k];
    if (flags::Punct(ch)) {
      if (!nextWordStartsWithRTL) {
        open(Run::Punct);
        out.push_back(MirrorChar(ch));
      } else if (run == Run::LTR) {
        ltrTail.push_back(ch);
      } else {
        // Inside a right-to-left run a bracket shows its mirror image, in
        // every word of the run, not only in the first.
        if (run == Run::None) run = Run::Punct;
        out.push_back(MirrorChar(ch));
      }
    } else if (!flags::RTL(ch) || (flags::RTLDigit(ch) && run == Run::LTR)) {
      open(Run::LTR);
      ltrFront.push_back(ch);
    } else {
      open(Run::RTL);
      out.push_back(ch);
    }
  }
  close();
  std::copy(out.begin(), out.end(), w.begin() + static_cast<std::ptrdiff_t>(off));
}

struct WordInfo {
  bool next = false;  // nextWordStartsWithRTL: the word to the left (logically next) starts a right-to-left run
  bool swapAllowed = false;
  bool rightSection = false;
  bool mirror = false;  // a word of punctuation alone inside right-to-left text
  WordClass cls;
};

struct Word {
  size_t off = 0;
  size_t len = 0;
  // The empty piece between two spaces of a run: it adds no text of its own
  // (the separators around it are the run's spaces, so the output keeps the
  // input's spaces) and goes with the words around it.
  bool spacer = false;
};

// Scratch buffers, reused from line to line and from call to call on the
// same thread. They hold no state between calls: everything is rewritten
// before it is read.
struct LineScratch {
  std::u32string text;
  std::u32string chars;
  std::u32string shaped;
  std::vector<Word> words;
  std::vector<WordInfo> info;
  std::vector<char32_t> first;
  std::vector<uint32_t> stop;
  std::vector<uint8_t> sideRight;
  std::vector<uint32_t> sectionR;  // in order
  std::vector<uint32_t> sectionL;  // reversed: each word goes in front
  std::vector<uint32_t> result;    // reversed in a left-to-right context: each section goes in front
  std::u32string out, ltrFront, ltrTail;
};

class LineConverter {
 public:
  LineConverter(RTL::NumberFormat numberFormat, bool isLTRContext, LineScratch& scratch)
      : _isLTRContext(isLTRContext), _s(scratch) {
    _ctx.numberFormat = numberFormat;
  }

  void ConvertLine(std::u32string_view textLine, std::string& dst) {
    _ctx.Reset();
    if (textLine.empty()) return;
    Shape(textLine);
    SplitWords();
    Layout();
    Emit(dst);
  }

 private:
  void Shape(std::u32string_view textLine) {
    auto& chars = _s.chars;
    chars.resize(textLine.size());
    std::reverse_copy(textLine.begin(), textLine.end(), chars.begin());
    auto& shaped = _s.shaped;
    shaped.resize(chars.size());
    size_t n = 0;
    for (size_t i = 0; i < chars.size(); ++i) shaped[n++] = ShapeChar(chars, i, _ctx);
    shaped.resize(n);
  }

  void SplitWords() {
    auto& words = _s.words;
    const auto& s = _s.shaped;
    words.clear();
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
      if (i < s.size() && s[i] != U' ') continue;
      Word w{start, i - start, i == start};
      if (!w.spacer && IsAllah(std::u32string_view(s).substr(w.off, w.len))) {
        _s.shaped[w.off] = kAllah;
        w.len = 1;
      }
      words.push_back(w);
      start = i + 1;
    }
    // What the layout of each word looks up about the words to its left:
    // their first character and where a walk over punctuation words stops.
    auto& first = _s.first;
    auto& stop = _s.stop;
    first.resize(words.size());
    stop.resize(words.size());
    for (size_t k = 0; k < words.size(); ++k) {
      first[k] = words[k].spacer ? U' ' : s[words[k].off];
      stop[k] = (k > 0 && flags::Punct(first[k])) ? stop[k - 1] : static_cast<uint32_t>(k);
    }
  }

  // Where the words of the line go: the per-word facts first (each depends
  // only on the words to its left), then the layout proper.
  void Layout() {
    auto& words = _s.words;
    auto& s = _s.shaped;
    auto& info = _s.info;
    info.resize(words.size());
    for (size_t k = 0; k < words.size(); ++k) {
      WordInfo& wi = info[k];
      wi = WordInfo{};
      if (k > 0) {
        const char32_t f = _s.first[k - 1];
        size_t stopWord = k - 1;
        if (flags::RTL(f)) {
          wi.next = true;
        } else if (flags::Punct(f)) {
          stopWord = _s.stop[k - 1];
          const char32_t g = _s.first[stopWord];
          wi.next = !flags::Punct(g) && flags::RTL(g);
        }
        wi.swapAllowed = flags::AnyDigit(f) || (wi.next && flags::RTLDigit(_s.first[stopWord]));
      }
      if (words[k].spacer) continue;
      // Moving the first character to the end changes no count, so the
      // class holds before and after the swap.
      wi.cls = ClassifyWord(std::u32string_view(s.data() + words[k].off, words[k].len));
      wi.rightSection = wi.cls.hasRTLChar || wi.cls.hasRTLNum || (wi.cls.isAllPunctuation && wi.next && !_isLTRContext);
    }
    PlaceSpacers();
    MarkMirroredPunctuation();

    _s.sectionR.clear();
    _s.sectionL.clear();
    _s.result.clear();
    for (size_t k = 0; k < words.size(); ++k) {
      const Word& w = words[k];
      const WordInfo& wi = info[k];
      if (!w.spacer) {
        std::u32string_view view(s.data() + w.off, w.len);
        auto b = s.begin() + static_cast<std::ptrdiff_t>(w.off);
        if (wi.swapAllowed && w.len > 1 && flags::Punct(view[0])) {
          const WordClass rest = ClassifyWord(view.substr(1));
          if ((rest.isAllLTR && wi.next && !_isLTRContext) || (rest.isAllRTL && !wi.next && _isLTRContext))
            std::rotate(b, b + 1, b + static_cast<std::ptrdiff_t>(w.len));
        }
        const WordClass& cls = wi.cls;
        if (cls.isAllRTL && !cls.hasPunctuation) {
          // Right-to-left letters only: every rule below leaves the word as shaped.
        } else if (cls.isRTLMath || cls.isEngMath || cls.isRTLNumber || cls.isAllLTR) {
          std::reverse(b, b + static_cast<std::ptrdiff_t>(w.len));
          if (wi.mirror) std::transform(b, b + static_cast<std::ptrdiff_t>(w.len), b, MirrorChar);
        }
        else if (wi.next && cls.isAllRTL)
          ArrangeMixedWord(s, w.off, w.len, wi.next, _s.out, _s.ltrFront, _s.ltrTail);
        else if (TryFormula(view))
          std::reverse(b, b + static_cast<std::ptrdiff_t>(w.len));
        else
          ArrangeMixedWord(s, w.off, w.len, wi.next, _s.out, _s.ltrFront, _s.ltrTail);
      }
      const auto index = static_cast<uint32_t>(k);
      if (wi.rightSection) {
        Flush(_s.sectionL);
        _s.sectionR.push_back(index);
      } else {
        Flush(_s.sectionR);
        _s.sectionL.push_back(index);
      }
    }
    Flush(_s.sectionL);
    Flush(_s.sectionR);
  }

  // A run of spaces stays with the words around it: inside a run of words of
  // the other direction when it lies between two of them, else with the
  // line's own direction (between runs and at the line's edges).
  void PlaceSpacers() {
    auto& words = _s.words;
    auto& info = _s.info;
    const size_t n = words.size();
    for (size_t k = 0; k < n;) {
      if (!words[k].spacer) {
        ++k;
        continue;
      }
      size_t e = k;
      while (e < n && words[e].spacer) ++e;
      const bool inner = k > 0 && e < n && info[k - 1].rightSection == info[e].rightSection &&
                         info[e].rightSection == _isLTRContext;
      for (size_t j = k; j < e; ++j) info[j].rightSection = inner ? _isLTRContext : !_isLTRContext;
      k = e;
    }
  }

  // A word of punctuation alone (a bracket set apart by spaces) shows its
  // brackets mirrored, as inside a word, when it stands inside right-to-left
  // text: the nearest words on both sides are right to left (a line edge
  // counts as right to left, and one side at least is a word). In a
  // left-to-right line such a word is laid out as left to right and keeps
  // its brackets. So does a run of two or more punctuation words that goes
  // to the left-to-right section (the run that ends a line): the layout
  // keeps its order, which already shows "( ... )" the right way round.
  void MarkMirroredPunctuation() {
    if (_isLTRContext) return;
    const auto& words = _s.words;
    auto& info = _s.info;
    const size_t n = words.size();
    enum : uint8_t { kNone, kLTR, kRTL };
    auto side = [&](size_t k) -> uint8_t {
      if (words[k].spacer || info[k].cls.isAllPunctuation) return kNone;
      return info[k].cls.hasRTLChar || info[k].cls.hasRTLNum ? kRTL : kLTR;
    };
    auto& right = _s.sideRight;
    right.assign(n, kNone);
    for (size_t k = n; k-- > 1;) right[k - 1] = side(k) != kNone ? side(k) : right[k];
    uint8_t left = kNone;
    for (size_t k = 0; k < n; ++k) {
      const uint8_t own = side(k);
      if (own == kNone && !words[k].spacer)
        info[k].mirror = left != kLTR && right[k] != kLTR && (left == kRTL || right[k] == kRTL);
      if (own != kNone) left = own;
    }
    for (size_t k = 0; k < n;) {
      if (words[k].spacer || side(k) != kNone || info[k].rightSection) {
        ++k;
        continue;
      }
      size_t e = k, count = 0;
      for (; e < n && (words[e].spacer || side(e) == kNone); ++e) count += !words[e].spacer;
      if (count > 1)
        for (size_t j = k; j < e; ++j) info[j].mirror = false;
      k = e;
    }
  }

  // Appends the section's words to the result (right-to-left context) or
  // puts them in front of it (left-to-right context).
  void Flush(std::vector<uint32_t>& section) {
    if (section.empty()) return;
    const bool reversedSection = &section == &_s.sectionL;
    auto& r = _s.result;
    if (reversedSection == _isLTRContext)
      r.insert(r.end(), section.begin(), section.end());
    else
      r.insert(r.end(), section.rbegin(), section.rend());
    section.clear();
  }

  void Emit(std::string& dst) const {
    const size_t bytes = 4 * _s.shaped.size() + _s.result.size();
    size_t at = dst.size();
    dst.resize(at + bytes);
    char* p = dst.data();
    auto emit = [&](uint32_t index, bool firstWord) {
      if (!firstWord) p[at++] = ' ';
      const Word& w = _s.words[index];
      if (w.spacer) return;
      for (size_t k = w.off; k < w.off + w.len; ++k) at += PutUtf8(p + at, _s.shaped[k]);
    };
    const auto& r = _s.result;
    for (size_t k = 0; k < r.size(); ++k) emit(_isLTRContext ? r[r.size() - 1 - k] : r[k], k == 0);
    dst.resize(at);
  }

  bool _isLTRContext;
  ShapeContext _ctx;
  LineScratch& _s;
};

}  // namespace

std::string RTL::Convert(std::string_view originalText, NumberFormat numberFormat, bool isLTRContext) {
  try {
    thread_local LineScratch scratch;
    std::u32string& text = scratch.text;
    if (!DecodeUtf8(originalText, text)) return {};
    std::string result;
    result.reserve(originalText.size() + originalText.size() / 2);
    LineConverter converter(numberFormat, isLTRContext, scratch);
    std::u32string_view rest(text);
    for (;;) {
      const size_t nl = rest.find(U'\n');
      std::u32string_view line = rest.substr(0, nl);
      if (nl != std::u32string_view::npos && !line.empty() && line.back() == U'\r') line.remove_suffix(1);
      converter.ConvertLine(line, result);
      if (nl == std::u32string_view::npos) break;
      result.push_back('\n');
      rest.remove_prefix(nl + 1);
    }
    return result;
  } catch (...) {
    // Only allocation can fail here; a partial text is never handed out.
    return {};
  }
}

}  // namespace RTLService
