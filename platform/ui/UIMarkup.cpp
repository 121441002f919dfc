/*
 * Recognises colour and reset symbols in label text. SymbolAt decides what counts as a symbol,
 * using ParseColor for the digits; Split walks the text with it, and Strip joins Split's plain
 * pieces.
 */
#include "platform/ui/UIMarkup.h"

namespace Platform {
namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// Each digit pair is divided by 255, so "ff8000" gives about (1, 0.502, 0, 1). A wrong length or
// non-hex digit gives no colour.
std::optional<glm::vec4> UIMarkup::ParseColor(std::string_view hex) {
  if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
  float c[4] = {1, 1, 1, 1};
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.f;
  }
  return glm::vec4(c[0], c[1], c[2], c[3]);
}

std::size_t UIMarkup::SymbolAt(std::string_view text, std::size_t pos) {
  if (pos >= text.size() || text[pos] != '[') return 0;
  if (text.compare(pos, 3, "[-]") == 0) return 3;
  for (std::size_t n : {6u, 8u}) {
    // The bounds test must precede the index. For "[ff0000]", n is 6, the closing bracket is at 7
    // and the length is 8.
    if (pos + n + 1 < text.size() && text[pos + n + 1] == ']' && ParseColor(text.substr(pos + 1, n))) return n + 2;
  }
  return 0;
}

std::vector<MarkupPiece> UIMarkup::Split(std::string_view text) {
  std::vector<MarkupPiece> out;
  std::size_t plainStart = 0;
  auto flushPlain = [&](std::size_t end) {
    if (end > plainStart) out.push_back({false, std::string(text.substr(plainStart, end - plainStart))});
  };
  for (std::size_t i = 0; i < text.size();) {
    if (std::size_t n = SymbolAt(text, i)) {
      flushPlain(i);
      out.push_back({true, std::string(text.substr(i, n))});
      i += n;
      plainStart = i;
    } else {
      ++i;
    }
  }
  // Text after the last symbol has not been emitted yet.
  flushPlain(text.size());
  return out;
}

std::string UIMarkup::Strip(std::string_view text) {
  std::string out;
  for (auto& p : Split(text))
    if (!p.symbol) out += p.text;
  return out;
}

}  // namespace Platform
