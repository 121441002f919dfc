#pragma once
// A text label. Its text keeps markup verbatim; text processing wraps it
// into lines of at most `width` (unless it may grow freely) and then, when
// the toolkit's right-to-left switch or the label's isArabic flag is on,
// hands the wrapped text to the UIHooks Arabic converter. The geometry fill
// lays out one quad per visible glyph from the font's advances.
#include <functional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/ui/UIWidget.h"

namespace Platform {

enum class UIAlignment { Automatic, Left, Center, Right, Justified };
enum class UIOverflow { ClampContent, ResizeFreely, ResizeHeight };
enum class UILabelEffect { None, Shadow, Outline };

// Vertices of a filled label, four per glyph quad in the order bottom-left,
// top-left, top-right, bottom-right (so a glyph's first vertex gives its
// left x and its fourth its right x).
struct UIGeometry {
  std::vector<glm::vec3> verts;
  std::vector<glm::vec4> cols;
  void Clear() {
    verts.clear();
    cols.clear();
  }
};

class UILabel : public UIWidget {
 public:
  SORVA_COMPONENT(UILabel)

  // One measured line of filled geometry.
  struct LineRecord {
    int firstVertex = 0;
    float width = 0;
    float offset = 0;
  };
  // Scale (-1, 1, 1): mirrors x.
  static const glm::mat4 _FLIP;
  // Per-line records shared by every fill; 256 to start, grown on demand.
  static std::vector<LineRecord>& LineRecords();

  int fontSize = 20;
  UIAlignment alignment = UIAlignment::Automatic;
  UIOverflow overflowMethod = UIOverflow::ClampContent;
  float spacingX = 0;
  float spacingY = 0;
  bool isArabic = false;
  bool supportEmoji = false;
  UILabelEffect effectStyle = UILabelEffect::None;
  glm::vec4 effectColor{0, 0, 0, 1};
  glm::vec2 effectDistance{1, 1};
  // Runs after the glyphs and their effect copies are filled.
  std::function<void(UILabel&, UIGeometry&)> onPostFill;

  const std::string& text() const { return text_; }
  void SetText(std::string text);

  // The text as shown: wrapped, then right-to-left processed when asked.
  const std::string& processedText();
  // The processed text's lines.
  std::vector<std::string> lines();

  // The toolkit's global right-to-left switch.
  static void SetRightToLeft(bool on);
  static bool RightToLeft();

  // Grows with its text when the overflow mode lets it: in height
  // (ResizeHeight) or in both directions (ResizeFreely).
  glm::vec2 Size() override;
  float LineHeight() const;

  // Fills `geometry` with this label's quads (cleared first). While the
  // UIHooks mirror query holds, the geometry is then mirrored back
  // (MirrorGeometry) for display through a mirrored camera.
  void Fill(UIGeometry& geometry);
  // Maps every vertex to x' = -x + o, with o per line (or for the whole
  // label) chosen by alignment and pivot, so that text seen through a
  // camera that mirrors x reads in its normal direction.
  void MirrorGeometry(UIGeometry& geometry);
  // Width of one line of processed text (markup takes none).
  float MeasureLine(std::string_view line) const;

  void Deserialize(const nlohmann::json& fields, TemplateContext& ctx) override;

  // Wraps `text` to lines no wider than maxWidth (0: no wrapping): breaks at
  // the last space that fits (the space is replaced by the break), or
  // before the glyph that does not fit when a word is wider than a line.
  // Markup is kept and measures nothing; existing line breaks stay.
  static std::string Wrap(std::string_view text, float maxWidth, int fontSize, float spacingX = 0);

 private:
  std::string text_;
  std::string processed_;
  // Inputs of the last processing.
  bool dirty_ = true;
  unsigned rtlGeneration_ = 0;
  float lastWidth_ = 0;
  int lastFontSize_ = 0;
  float lastSpacingX_ = 0;
  bool lastRtl_ = false;
  bool lastEmoji_ = false;
};

}  // namespace Platform
