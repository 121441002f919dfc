#include "rtl/UnicodeText.h"

#include "platform/ui/UIHooks.h"
#include "platform/ui/UIMarkup.h"
#include "rtl/RTL.h"

namespace SorvaHot::Emoji {

std::string UnicodeText::ToArabic(std::string_view text, bool /*supportEmoji*/) {
  std::string out;
  out.reserve(text.size());
  for (const auto& piece : Platform::UIMarkup::Split(text))
    out += piece.symbol ? piece.text : RTLService::RTL::Convert(piece.text, RTLService::RTL::NumberFormat::Context, false);
  return out;
}

void UnicodeText::ToArabic(bool supportEmoji) { text_ = ToArabic(text_, supportEmoji); }

void UnicodeText::Install() {
  Platform::UIHooks::SetArabicConverter([](std::string_view text, bool emoji) { return ToArabic(text, emoji); });
}

}  // namespace SorvaHot::Emoji
