#pragma once
// The toolkit's inline markup: "[rrggbb]" or "[rrggbbaa]" starts a colour,
// "[-]" returns to the previous one. Label texts keep their markup verbatim;
// these helpers find the symbols so that text processing can leave them
// alone and the geometry fill can colour glyphs.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec4.hpp>

namespace Platform {

struct MarkupPiece {
  bool symbol;       // a markup symbol, not text to show
  std::string text;  // exactly as in the source
  bool operator==(const MarkupPiece&) const = default;
};

class UIMarkup {
 public:
  // Length of the markup symbol that starts at pos, 0 when none does.
  static std::size_t SymbolAt(std::string_view text, std::size_t pos);
  // The text cut into plain stretches and symbols, in order; empty
  // stretches are left out.
  static std::vector<MarkupPiece> Split(std::string_view text);
  // The text without its symbols.
  static std::string Strip(std::string_view text);
  // "rrggbb" (alpha 1) or "rrggbbaa" as components 0..1.
  static std::optional<glm::vec4> ParseColor(std::string_view hex);
};

}  // namespace Platform
