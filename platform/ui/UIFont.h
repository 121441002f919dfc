#pragma once
// A TrueType font for measuring and laying out label glyphs (stb_truetype).
// The font file is a setting: SetFontPath, or the SORVA_UI_FONT environment
// variable, else DejaVu Sans from the Debian package fonts-dejavu-core.
// Sizes are in UI units (the label's font size is the em height).
#include <memory>
#include <string>
#include <vector>

namespace Platform {

class UIFont {
 public:
  struct Box {
    float x0, y0, x1, y1;  // y up, relative to the pen on the baseline
  };

  static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static void SetFontPath(std::string path);
  static std::string FontPath();
  // The font at FontPath(), loaded once per path; nullptr when it does not
  // load (labels then measure with a fixed advance of half the size).
  static std::shared_ptr<const UIFont> Default();
  static std::shared_ptr<const UIFont> Load(const std::string& path);

  ~UIFont();
  float Advance(char32_t cp, float size) const;
  float Kerning(char32_t left, char32_t right, float size) const;
  Box GlyphBox(char32_t cp, float size) const;  // empty box for blanks
  float Ascent(float size) const;
  float Descent(float size) const;  // negative
  float LineHeight(float size) const;

 private:
  UIFont() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace Platform
