/*
 * Turns label text into coloured quads. The text is wrapped to the label's width, passed to the
 * right-to-left converter when asked for, and cached; lines, Size and Fill all start from that
 * cached result, so measuring and drawing agree on the line breaks. Fill then places the glyphs
 * relative to the pivot, adds effect copies, runs the callback and mirrors last. Inline colour
 * tags take no width anywhere. When no font loads, fixed proportions of the font size stand in for
 * its metrics.
 */
#include "platform/ui/UILabel.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/ui/UIFields.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIHooks.h"
#include "platform/ui/UIMarkup.h"
#include "platform/ui/Utf8.h"

namespace Platform {
namespace {
bool g_rightToLeft = false;
// Rises on each real change of the global switch. Labels remember the number they were processed
// under, so a change makes every cached text stale without a list of labels.
unsigned g_rtlGeneration = 1;

float Advance(const UIFont* font, char32_t cp, float size) {
  return font ? font->Advance(cp, size) : size * 0.5f;
}

// Column of a pivot: 0 left, 1 centre, 2 right; row: 0 top, 1 middle, 2 bottom.
int PivotColumn(UIPivot p) { return static_cast<int>(p) % 3; }
int PivotRow(UIPivot p) { return static_cast<int>(p) / 3; }
}  // namespace

const glm::mat4 UILabel::_FLIP = glm::scale(glm::mat4(1.f), glm::vec3(-1.f, 1.f, 1.f));

std::vector<UILabel::LineRecord>& UILabel::LineRecords() {
  static std::vector<LineRecord> records(256);
  return records;
}

void UILabel::SetRightToLeft(bool on) {
  if (on != g_rightToLeft) ++g_rtlGeneration;
  g_rightToLeft = on;
}
bool UILabel::RightToLeft() { return g_rightToLeft; }

void UILabel::SetText(std::string text) {
  // Setting the same text again keeps the cached result.
  if (text == text_) return;
  text_ = std::move(text);
  dirty_ = true;
}

// Breaks lines greedily, preferring the last space. With advances of 10 and maxWidth 50, "ab cde"
// reaches 50 after the d; the e does not fit, so the space at index 2 becomes a newline and the
// width drops to 50 - 30 = 20 for "cd". The result is "ab\ncde". A maxWidth of 0 or less keeps
// only the breaks already in the text.
std::string UILabel::Wrap(std::string_view text, float maxWidth, int fontSize, float spacingX) {
  const auto font = UIFont::Default();
  const float size = static_cast<float>(fontSize);
  std::string out;
  out.reserve(text.size() + 8);
  float lineWidth = 0;
  std::size_t lastSpace = std::string::npos;  // index in out of the line's last space
  float widthAfterSpace = 0;
  for (std::size_t i = 0; i < text.size();) {
    // Tags are copied whole and add no width, so a break never falls inside one.
    if (std::size_t n = UIMarkup::SymbolAt(text, i)) {
      out.append(text.substr(i, n));
      i += n;
      continue;
    }
    const std::size_t start = i;
    const char32_t cp = Utf8::Next(text, i);
    if (cp == U'\n') {
      out += '\n';
      lineWidth = 0;
      lastSpace = std::string::npos;
      continue;
    }
    const float adv = Advance(font.get(), cp, size) + spacingX;
    // The test for lineWidth > 0 lets a glyph wider than the whole box take a line of its own
    // instead of leaving an empty line before it.
    if (maxWidth > 0 && lineWidth > 0 && lineWidth + adv > maxWidth) {
      if (cp == U' ') {  // a space that does not fit becomes the break
        out += '\n';
        lineWidth = 0;
        lastSpace = std::string::npos;
        continue;
      }
      if (lastSpace != std::string::npos) {
        out[lastSpace] = '\n';
        lineWidth -= widthAfterSpace;
      } else {
        // A word with no space before it on the line is split at the glyph that does not fit.
        out += '\n';
        lineWidth = 0;
      }
      lastSpace = std::string::npos;
    }
    out.append(text.substr(start, i - start));
    lineWidth += adv;
    if (cp == U' ') {
      // A space is one byte, so it is the last byte of out. The width up to and including it is
      // what a later break there takes off the line.
      lastSpace = out.size() - 1;
      widthAfterSpace = lineWidth;
    }
  }
  return out;
}

const std::string& UILabel::processedText() {
  // Every input of the processing is compared, since the public fields can
  // change without a setter.
  const bool rtl = g_rightToLeft || isArabic;
  // Freely resizing labels are not wrapped. Using 0 here also means that changing their width does
  // not discard the cache.
  const float wrapWidth = overflowMethod == UIOverflow::ResizeFreely ? 0.f : width;
  if (!dirty_ && rtlGeneration_ == g_rtlGeneration && lastWidth_ == wrapWidth && lastFontSize_ == fontSize &&
      lastSpacingX_ == spacingX && lastRtl_ == rtl && lastEmoji_ == supportEmoji)
    return processed_;
  processed_ = Wrap(text_, wrapWidth, fontSize, spacingX);
  // Conversion follows wrapping because the hook expects text already split into lines; its result
  // is what gets measured and drawn.
  if (rtl) processed_ = UIHooks::ConvertArabic(processed_, supportEmoji);
  dirty_ = false;
  rtlGeneration_ = g_rtlGeneration;
  lastWidth_ = wrapWidth;
  lastFontSize_ = fontSize;
  lastSpacingX_ = spacingX;
  lastRtl_ = rtl;
  lastEmoji_ = supportEmoji;
  return processed_;
}

// Splits at each newline and keeps empty pieces: "a\n" gives "a" and "", and empty text gives one
// empty line, so an empty label is still one line high when its height follows its content.
std::vector<std::string> UILabel::lines() {
  std::vector<std::string> out;
  const std::string& t = processedText();
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = t.find('\n', start);
    out.push_back(t.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

float UILabel::MeasureLine(std::string_view line) const {
  const auto font = UIFont::Default();
  float w = 0;
  for (std::size_t i = 0; i < line.size();) {
    if (std::size_t n = UIMarkup::SymbolAt(line, i)) {
      i += n;
      continue;
    }
    // Adds spacing after the last glyph too and ignores kerning, exactly as the pen moves in Fill.
    // Changing one without the other would shift centred and right-aligned lines.
    w += Advance(font.get(), Utf8::Next(line, i), static_cast<float>(fontSize)) + spacingX;
  }
  return w;
}

float UILabel::LineHeight() const {
  const auto font = UIFont::Default();
  const float size = static_cast<float>(fontSize);
  return (font ? font->LineHeight(size) : size * 1.2f) + spacingY;
}

glm::vec2 UILabel::Size() {
  // Clamped labels keep their set rectangle, so their text need not be processed. The other modes
  // take their height from the lines, and only free resizing takes its width from the longest one.
  if (overflowMethod == UIOverflow::ClampContent) return {width, height};
  const auto all = lines();
  const float h = static_cast<float>(all.size()) * LineHeight();
  if (overflowMethod == UIOverflow::ResizeHeight) return {width, h};
  float w = 0;
  for (const auto& l : all) w = std::max(w, MeasureLine(l));
  return {w, h};
}

void UILabel::Fill(UIGeometry& g) {
  g.Clear();
  const auto font = UIFont::Default();
  const float size = static_cast<float>(fontSize);
  const float lineHeight = LineHeight();
  const float ascent = font ? font->Ascent(size) : size * 0.8f;
  const glm::vec2 box = Size();  // the rectangle the text is laid out in
  const float boxWidth = box.x, boxHeight = box.y;
  const int column = PivotColumn(pivot);
  // The origin is the pivot, with y up. For a box of 100 by 40, a centre pivot gives left -50 and
  // top 20, while a bottom-right pivot gives left -100 and top 40.
  const float left = -0.5f * static_cast<float>(column) * boxWidth;
  const float top = 0.5f * static_cast<float>(PivotRow(pivot)) * boxHeight;
  UIAlignment align = alignment;
  if (align == UIAlignment::Automatic)
    align = column == 0 ? UIAlignment::Left : column == 1 ? UIAlignment::Center : UIAlignment::Right;

  const auto all = lines();
  for (std::size_t li = 0; li < all.size(); ++li) {
    const std::string& line = all[li];
    const float lw = MeasureLine(line);
    float pen = left;
    if (align == UIAlignment::Center) pen = left + (boxWidth - lw) * 0.5f;
    if (align == UIAlignment::Right) pen = left + boxWidth - lw;
    float gap = 0;  // justified lines (all but the last) spread the rest over the gaps
    if (align == UIAlignment::Justified && li + 1 < all.size() && lw < boxWidth) {
      // Tags are stripped first because they are not glyphs. A line of 6 glyphs measuring 90 in a
      // box of 100 has 5 gaps, so each grows by 2. A single glyph has no gap to divide by.
      const std::size_t glyphs = Utf8::Count(UIMarkup::Strip(line));
      if (glyphs > 1) gap = (boxWidth - lw) / static_cast<float>(glyphs - 1);
    }
    const float baseline = top - ascent - static_cast<float>(li) * lineHeight;
    // A stack of colours with the current one on top. The label's own colour stays at the bottom,
    // so a closing tag without an opening one changes nothing.
    std::vector<glm::vec4> colours{color};
    for (std::size_t i = 0; i < line.size();) {
      if (std::size_t n = UIMarkup::SymbolAt(line, i)) {
        // A three-byte tag closes the latest colour. Longer ones carry the colour between their
        // first and last byte, which is why n - 2 characters are parsed.
        if (n == 3) {
          if (colours.size() > 1) colours.pop_back();
        } else {
          glm::vec4 c = *UIMarkup::ParseColor(std::string_view(line).substr(i + 1, n - 2));
          // The label's alpha scales the tag's, so fading a label fades its tagged text too: 0.5
          // and 0.8 give 0.4.
          c.a *= color.a;
          colours.push_back(c);
        }
        i += n;
        continue;
      }
      const char32_t cp = Utf8::Next(line, i);
      const UIFont::Box gb = font ? font->GlyphBox(cp, size) : UIFont::Box{0, 0, size * 0.5f, size * 0.7f};
      // Blanks produce no quad, but the pen still moves past them below.
      if (gb.x1 > gb.x0 && cp != U' ') {
        const float x0 = pen + gb.x0, x1 = pen + gb.x1;
        const float y0 = baseline + gb.y0, y1 = baseline + gb.y1;
        // Corners run bottom left, top left, top right, bottom right. Each quad adds four vertices
        // and four colours, and the two arrays must stay the same length.
        g.verts.insert(g.verts.end(), {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}});
        g.cols.insert(g.cols.end(), 4, colours.back());
      }
      pen += Advance(font.get(), cp, size) + spacingX + gap;
    }
  }

  if (effectStyle != UILabelEffect::None && !g.verts.empty()) {
    // Any effect other than an outline uses a single copy, moved right and down by positive
    // distances.
    std::vector<glm::vec2> offsets{{effectDistance.x, -effectDistance.y}};
    if (effectStyle == UILabelEffect::Outline)
      offsets = {{effectDistance.x, effectDistance.y},
                 {-effectDistance.x, effectDistance.y},
                 {effectDistance.x, -effectDistance.y},
                 {-effectDistance.x, -effectDistance.y}};
    UIGeometry copies;
    glm::vec4 ec = effectColor;
    ec.a *= color.a;
    for (const glm::vec2& o : offsets) {
      for (const glm::vec3& v : g.verts) copies.verts.push_back({v.x + o.x, v.y + o.y, v.z});
      // Copies use the effect colour alone, not the tag colours. An outline adds four copies, so
      // 10 glyphs grow from 40 vertices to 200.
      copies.cols.insert(copies.cols.end(), g.verts.size(), ec);
    }
    // Effect copies draw first, under the glyphs.
    copies.verts.insert(copies.verts.end(), g.verts.begin(), g.verts.end());
    copies.cols.insert(copies.cols.end(), g.cols.begin(), g.cols.end());
    g = std::move(copies);
  }
  // The callback gets the geometry with its effects included. Mirroring comes afterwards so that
  // whatever the callback adds or moves is mirrored as well.
  if (onPostFill) onPostFill(*this, g);
  if (UIHooks::MirrorLabels()) MirrorGeometry(g);
}

void UILabel::Deserialize(const nlohmann::json& f, TemplateContext& ctx) {
  UIWidget::Deserialize(f, ctx);
  std::string t = text_;
  UIFields::Read(f, "text", t);
  // Goes through SetText to mark the cache stale. The fields below need no such step, because
  // processedText compares those that affect its result.
  SetText(std::move(t));
  UIFields::Read(f, "fontSize", fontSize);
  UIFields::ReadEnum(f, "alignment", alignment);
  UIFields::ReadEnum(f, "overflowMethod", overflowMethod);
  UIFields::Read(f, "spacingX", spacingX);
  UIFields::Read(f, "spacingY", spacingY);
  UIFields::Read(f, "isArabic", isArabic);
  UIFields::Read(f, "supportEmoji", supportEmoji);
  UIFields::ReadEnum(f, "effectStyle", effectStyle);
  UIFields::ReadColor(f, "effectColor", effectColor);
}

}  // namespace Platform
