#include "rtl/RTL.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "rtl/RTLCharClass.h"
#include "rtl/RTLCharFlags.h"
#include "rtl/RTLLetterShaper.h"

namespace RTLService {
namespace {

// ---- UTF-8 at the edges; code points inside -------------------------------

// Decodes one line of UTF-8 into code points in reverse order, the last one
// at end[-1] (room for in.size() cells before end). Returns the first cell,
// or nullptr for malformed UTF-8.
char32_t* DecodeReversed(std::string_view in, char32_t* end) {
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const auto* stop = p + in.size();
  char32_t* out = end;
  while (p < stop) {
    const unsigned char b = *p;
    if (b < 0x80) {
      *--out = b;
      ++p;
      continue;
    }
    if ((b & 0xE0) == 0xC0) {  // Arabic letters: two bytes
      if (stop - p < 2 || (p[1] & 0xC0) != 0x80) return nullptr;
      const char32_t cp = (char32_t{b & 0x1Fu} << 6) | (p[1] & 0x3Fu);
      if (cp < 0x80) return nullptr;
      *--out = cp;
      p += 2;
      continue;
    }
    int n;
    char32_t cp, min;
    if ((b & 0xF0) == 0xE0) n = 2, cp = b & 0x0F, min = 0x800;
    else if ((b & 0xF8) == 0xF0) n = 3, cp = b & 0x07, min = 0x10000;
    else return nullptr;
    if (stop - p < n + 1) return nullptr;
    for (int k = 1; k <= n; ++k) {
      if ((p[k] & 0xC0) != 0x80) return nullptr;
      cp = (cp << 6) | (p[k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return nullptr;
    *--out = cp;
    p += n + 1;
  }
  return out;
}

// Writes c at p (room for 4 bytes); returns the bytes written.
inline size_t PutUtf8(char* p, char32_t c) {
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

// Writes [from, to) at p (room for 4 bytes each, and one more); returns
// the end of what it wrote.
char* PutUtf8(char* p, const char32_t* from, const char32_t* to) {
  for (; from < to; ++from) {
    const char32_t c = *from;
    if (c < 0x80) {
      *p++ = static_cast<char>(c);
    } else if (c < 0x800) {
      p[0] = static_cast<char>(0xC0 | (c >> 6));
      p[1] = static_cast<char>(0x80 | (c & 0x3F));
      p += 2;
    } else if (c < 0x10000) {
      const uint32_t v = (0xE0u | (c >> 12)) | ((0x80u | ((c >> 6) & 0x3F)) << 8) | ((0x80u | (c & 0x3F)) << 16);
      std::memcpy(p, &v, 4);
      p += 3;
    } else {
      p += PutUtf8(p, c);
    }
  }
  return p;
}

// Grows a scratch buffer to at least n cells; never shrinks it (so nothing
// is filled again from line to line).
void Grow(std::u32string& b, size_t n) {
  if (b.size() < n) b.resize(std::max(n, 2 * b.size()));
}

// ---- word layout ----------------------------------------------------------

constexpr char32_t kAllah = 0xFDF2;
// Word class bits (flags::WordClassBit).
constexpr uint8_t kLTRDigits = 2, kLTRChars = 8, kRTLLetters = 16;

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
void ArrangeMixedWord(std::u32string& w, size_t off, size_t len, uint8_t classes, bool nextWordStartsWithRTL,
                      std::u32string& out, std::u32string& ltrFront, std::u32string& ltrTail) {
  if ((classes & (kLTRDigits | kLTRChars)) == 0) {
    // No left-to-right run can open: the word keeps its order, each
    // punctuation character mirrored.
    for (size_t k = off; k < off + len; ++k)
      if (flags::Punct(w[k])) w[k] = flags::Mirror(w[k]);
    return;
  }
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
        out.push_back(flags::Mirror(ch));
      } else if (run == Run::LTR) {
        ltrTail.push_back(ch);
      } else {
        // Inside a right-to-left run a bracket shows its mirror image, in
        // every word of the run, not only in the first.
        if (run == Run::None) run = Run::Punct;
        out.push_back(flags::Mirror(ch));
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
};

struct Word {
  uint32_t off = 0;
  uint32_t len = 0;
  // The empty piece between two spaces of a run: it adds no text of its own
  // (the separators around it are the run's spaces, so the output keeps the
  // input's spaces) and goes with the words around it.
  bool spacer = false;
  uint8_t classes = 0;  // the word classes its characters fall into

  const WordClass& cls() const { return WordClassOfClasses(classes); }
};

// Scratch buffers, reused from line to line and from call to call on the
// same thread. They hold no state between calls: everything is rewritten
// before it is read.
struct LineScratch {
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
  std::string bytes;  // the converted text
};

class LineConverter {
 public:
  LineConverter(RTL::NumberFormat numberFormat, bool isLTRContext, LineScratch& scratch)
      : _isLTRContext(isLTRContext), _s(scratch) {
    _ctx.numberFormat = numberFormat;
  }

  // One line of UTF-8 (without its line break) written at out (room for 4
  // bytes per input byte and 4 more), out moved past it; false for malformed
  // UTF-8.
  bool ConvertLine(std::string_view textLine, char*& out) {
    _ctx.Reset();
    if (textLine.empty()) return true;
    if (textLine.size() > UINT32_MAX) return false;  // words are placed by 32-bit offsets
    Grow(_s.chars, textLine.size() + 1);
    char32_t* end = _s.chars.data() + textLine.size();
    char32_t* cells = DecodeReversed(textLine, end);
    if (!cells) return false;
    const auto n = static_cast<size_t>(end - cells);
    Grow(_s.shaped, n + 1);
    _n = ShapeLine(cells, n, _s.shaped.data(), _ctx);
    SplitWords();
    // Words of right-to-left letters alone, one space apart, stay as shaped
    // and in their order, whatever the line's direction.
    if (_plainLine) {
      out = PutUtf8(out, _s.shaped.data(), _s.shaped.data() + _n);
      return true;
    }
    Layout();
    Emit(out);
    return true;
  }

 private:
  // The words of the shaped line with their classes (counted as the words
  // are found), the Allah ligature put in.
  void SplitWords() {
    auto& words = _s.words;
    char32_t* s = _s.shaped.data();
    const size_t n = _n;
    words.clear();
    _anyAllah = _anyPunctuationWord = _anySpacer = false;
    _onlyLetterWords = true;
    size_t start = 0;
    s[n] = U' ';  // ends the last word
    for (size_t i = 0; i <= n; ++i) {
      uint8_t classes = 0;
      for (; s[i] != U' '; ++i) classes |= flags::WordClassBit(s[i]);
      Word& w = words.emplace_back();
      w.off = static_cast<uint32_t>(start);
      w.len = static_cast<uint32_t>(i - start);
      w.spacer = i == start;
      if (w.spacer) {
        _anySpacer = true;
      } else {
        if (IsAllah(std::u32string_view(s + w.off, w.len))) {
          s[w.off] = kAllah;
          w.len = 1;
          _anyAllah = true;
          classes = flags::WordClassBit(kAllah);
        }
        w.classes = classes;
        _anyPunctuationWord |= w.cls().isAllPunctuation;
        _onlyLetterWords &= classes == kRTLLetters;
      }
      start = i + 1;
    }
    _plainLine = _onlyLetterWords && !_anySpacer && !_anyAllah;
    if (_plainLine) return;  // the layout needs nothing more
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
  // only on the words to its left), then the layout proper. Kept out of line
  // so that the path of plain lines stays short.
  [[gnu::noinline]] void Layout() {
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
      const WordClass& cls = words[k].cls();
      wi.rightSection = cls.hasRTLChar || cls.hasRTLNum || (cls.isAllPunctuation && wi.next && !_isLTRContext);
    }
    if (_anySpacer) PlaceSpacers();
    if (_anyPunctuationWord) MarkMirroredPunctuation();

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
        const WordClass& cls = w.cls();
        if (cls.isAllRTL && !cls.hasPunctuation) {
          // Right-to-left letters only: every rule below leaves the word as shaped.
        } else if (cls.isRTLMath || cls.isEngMath || cls.isRTLNumber || cls.isAllLTR) {
          std::reverse(b, b + static_cast<std::ptrdiff_t>(w.len));
          if (wi.mirror) std::transform(b, b + static_cast<std::ptrdiff_t>(w.len), b, flags::Mirror);
        }
        else if (wi.next && cls.isAllRTL)
          ArrangeMixedWord(s, w.off, w.len, w.classes, wi.next, _s.out, _s.ltrFront, _s.ltrTail);
        else if (TryFormula(view))
          std::reverse(b, b + static_cast<std::ptrdiff_t>(w.len));
        else
          ArrangeMixedWord(s, w.off, w.len, w.classes, wi.next, _s.out, _s.ltrFront, _s.ltrTail);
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
      const WordClass& cls = words[k].cls();
      if (words[k].spacer || cls.isAllPunctuation) return kNone;
      return cls.hasRTLChar || cls.hasRTLNum ? kRTL : kLTR;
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

  void Emit(char*& out) const {
    const char32_t* s = _s.shaped.data();
    const auto& r = _s.result;
    // Words that keep their order (a line of one direction) are the shaped
    // text as it stands.
    bool inOrder = !_anyAllah;
    for (size_t k = 0; inOrder && k < r.size(); ++k) inOrder = r[_isLTRContext ? r.size() - 1 - k : k] == k;
    if (inOrder) {
      out = PutUtf8(out, s, s + _n);
      return;
    }
    for (size_t k = 0; k < r.size(); ++k) {
      if (k > 0) *out++ = ' ';
      const Word& w = _s.words[_isLTRContext ? r[r.size() - 1 - k] : r[k]];
      out = PutUtf8(out, s + w.off, s + w.off + w.len);
    }
  }

  bool _isLTRContext;
  ShapeContext _ctx;
  LineScratch& _s;
  size_t _n = 0;  // shaped characters of the line
  bool _anyAllah = false, _anyPunctuationWord = false, _anySpacer = false, _onlyLetterWords = false;
  bool _plainLine = false;  // right-to-left letter words one space apart, no Allah ligature
};

}  // namespace

std::string RTL::Convert(std::string_view originalText, NumberFormat numberFormat, bool isLTRContext) {
  try {
    thread_local LineScratch scratch;
    // Every code point gives at most one of at most 4 bytes (a space becomes
    // the separator between two words).
    auto& bytes = scratch.bytes;
    if (bytes.size() < 4 * originalText.size() + 8) bytes.resize(4 * originalText.size() + 8);
    char* out = bytes.data();
    LineConverter converter(numberFormat, isLTRContext, scratch);
    std::string_view rest = originalText;
    for (;;) {
      const size_t nl = rest.find('\n');
      std::string_view line = rest.substr(0, nl);
      if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!converter.ConvertLine(line, out)) return {};
      if (nl == std::string_view::npos) break;
      *out++ = '\n';
      rest.remove_prefix(nl + 1);
    }
    return std::string(bytes.data(), out);
  } catch (...) {
    // Only allocation can fail here; a partial text is never handed out.
    return {};
  }
}

}  // namespace RTLService
