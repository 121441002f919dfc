/*
 * Checks the text side of labels: wrapping, splitting markup from plain text, and the
 * right-to-left step that follows wrapping. The wrap and markup tests call static functions on
 * tables of cases, while the last one drives a live label through its switches and counts
 * converter calls to observe the caching. That test changes global toolkit state and has to put it
 * back.
 */
#include "platform/ui/UILabel.h"

#include <gtest/gtest.h>

#include "platform/engine/Player.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIHooks.h"
#include "platform/ui/UIMarkup.h"

using namespace Platform;

namespace {
// Every glyph of the mono font advances 0.602 em: 6.02 units at size 10, so
// a width of 31 holds five glyphs.
constexpr const char* kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

class LabelText : public ::testing::Test {
 protected:
  void SetUp() override {
    UIFont::SetFontPath(kMono);
    ASSERT_NE(UIFont::Default(), nullptr) << "fonts-dejavu-core is not installed";
  }
};
}  // namespace

// Five glyphs take 30.1 units and six take 36.1, hence the width of 31. In "ab cdefgh" the e
// overflows, so the line breaks at the space; the remaining six-glyph word is then cut before h.
// An existing break restarts the count, so "cd ef" still fits. The two-byte characters count as
// one glyph each and are not split.
TEST_F(LabelText, WrapsAtSpacesAndInsideLongWords) {
  struct Case {
    const char* text;
    float width;
    const char* wrapped;
  } cases[] = {
      {"hello world", 31, "hello\nworld"},
      {"abcdefghij", 31, "abcde\nfghij"},
      {"a b c d e f", 31, "a b c\nd e f"},
      {"ab cdefgh", 31, "ab\ncdefg\nh"},
      {"ab\ncd ef", 31, "ab\ncd ef"},
      {"hello world", 0, "hello world"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 31,
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n\xC3\xA9\xC3\xA9"},
      // Markup measures nothing and stays where it was.
      {"[ff0000]hello[-] world", 31, "[ff0000]hello[-]\nworld"},
      {"[ff0000]abc[00ff00]defg[-][-]", 31, "[ff0000]abc[00ff00]de\nfg[-][-]"},
      // Not markup: measured as text.
      {"[zz]abcd", 31, "[zz]a\nbcd"},
  };
  for (const auto& c : cases) EXPECT_EQ(UILabel::Wrap(c.text, c.width, 10), c.wrapped) << c.text;
}

// A bracket group with four digits or a non-hex digit is no symbol and stays joined to the plain
// text around it.
TEST(LabelMarkup, SplitsSymbolsFromPlainStretches) {
  using P = std::vector<MarkupPiece>;
  struct Case {
    const char* text;
    P pieces;
  } cases[] = {
      {"plain", {{false, "plain"}}},
      {"[ff0000]red[-] and [00ff00cc]green",
       {{true, "[ff0000]"}, {false, "red"}, {true, "[-]"}, {false, " and "}, {true, "[00ff00cc]"}, {false, "green"}}},
      {"[-][-]", {{true, "[-]"}, {true, "[-]"}}},
      {"[ff00]x[gg0000]", {{false, "[ff00]x[gg0000]"}}},
      {"a[", {{false, "a["}}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(UIMarkup::Split(c.text), c.pieces) << c.text;
  EXPECT_EQ(UIMarkup::Strip("[ff0000]red[-] x"), "red x");
}

TEST_F(LabelText, RightToLeftStepRunsOnWrappedTextWhenAsked) {
  Player player;
  std::vector<std::string> seen;
  // The angle brackets show what the converter was given and that it ran once on the whole wrapped
  // text, not once per line.
  UIHooks::SetArabicConverter([&](std::string_view t, bool) {
    seen.emplace_back(t);
    return "<" + std::string(t) + ">";
  });
  auto* label = GameObject::Create("l")->AddComponent<UILabel>();
  label->fontSize = 10;
  label->width = 31;
  label->SetText("hello world");
  EXPECT_EQ(label->processedText(), "hello\nworld");  // neither switch on
  label->isArabic = true;
  EXPECT_EQ(label->processedText(), "<hello\nworld>");
  label->isArabic = false;
  UILabel::SetRightToLeft(true);
  EXPECT_EQ(label->processedText(), "<hello\nworld>");
  EXPECT_EQ(label->processedText(), "<hello\nworld>");
  EXPECT_EQ(seen.size(), 2u);  // cached until an input changes
  label->overflowMethod = UIOverflow::ResizeFreely;
  EXPECT_EQ(label->processedText(), "<hello world>");
  EXPECT_EQ(label->text(), "hello world");  // the source text is kept
  // Both settings outlive this test, and the converter holds a reference to the local `seen`.
  UILabel::SetRightToLeft(false);
  UIHooks::Reset();
}
