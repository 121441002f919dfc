#include "rtl/UnicodeText.h"

#include <gtest/gtest.h>

#include "platform/engine/Player.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "rtl/RTL.h"

using RTLService::RTL;
using SorvaHot::Emoji::UnicodeText;

namespace {
std::string Conv(std::string_view s) { return RTL::Convert(s, RTL::NumberFormat::Context, false); }
const std::string kSalam = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85";           // سلام
const std::string kAlaykum = "\xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85";  // عليكم
}  // namespace

TEST(UnicodeText, ShapesPlainStretchesAndKeepsMarkupInPlace) {
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {kSalam + " " + kAlaykum, Conv(kSalam + " " + kAlaykum)},
      {"[ff0000]" + kSalam + "[-] " + kAlaykum, "[ff0000]" + Conv(kSalam) + "[-]" + Conv(" " + kAlaykum)},
      {kSalam + "[00ff00]" + kAlaykum + " 12[-]", Conv(kSalam) + "[00ff00]" + Conv(kAlaykum + " 12") + "[-]"},
      {"[ff0000][-]", "[ff0000][-]"},
      {"", ""},
      // Not markup: shaped with its neighbours.
      {"[zz]" + kSalam, Conv("[zz]" + kSalam)},
      {kSalam + "\n" + kAlaykum, Conv(kSalam + "\n" + kAlaykum)},
  };
  for (const auto& c : cases) {
    UnicodeText t(c.text);
    t.ToArabic(false);
    EXPECT_EQ(t.text(), c.expected) << c.text;
  }
  // The shaping really happened: presentation forms, not the input letters.
  EXPECT_NE(Conv(kSalam), kSalam);
}

TEST(UnicodeText, LabelsShapeTheirWrappedTextThroughTheInstalledStep) {
  Platform::Player player;
  Platform::UIFont::SetFontPath("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  UnicodeText::Install();
  auto* label = Platform::GameObject::Create("l")->AddComponent<Platform::UILabel>();
  label->fontSize = 20;
  label->width = 60;
  label->isArabic = true;
  const std::string text = "[ff0000]" + kSalam + "[-] " + kAlaykum + " " + kSalam;
  label->SetText(text);
  const std::string wrapped = Platform::UILabel::Wrap(text, 60, 20);
  ASSERT_NE(wrapped.find('\n'), std::string::npos) << "the case needs a wrapped line";
  EXPECT_EQ(label->processedText(), UnicodeText::ToArabic(wrapped, false));
}
