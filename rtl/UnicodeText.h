#pragma once
// The text of a UI label as the right-to-left step sees it: plain stretches
// between the toolkit's markup symbols. ToArabic shapes every plain stretch
// with RTL::Convert (Context digits, right-to-left base) and copies the
// symbols unchanged, keeping the stretches in their logical order around
// them. Install() makes it the toolkit's label converter.
#include <string>
#include <string_view>

namespace SorvaHot::Emoji {

class UnicodeText {
 public:
  explicit UnicodeText(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }

  // Replaces the text by its shaped form. Labels here keep no parsed emoji
  // codes, so supportEmoji changes nothing beyond being passed along.
  void ToArabic(bool supportEmoji);
  static std::string ToArabic(std::string_view text, bool supportEmoji);

  static void Install();

 private:
  std::string text_;
};

}  // namespace SorvaHot::Emoji
