/*
 * Fills labels using real font metrics and checks the resulting quads: placement by pivot and
 * alignment, line stacking, justification, markup colours, effect copies and the post-fill
 * callback. The fixture builds a fresh 100 by 40 label for each test that uses it. Its Pen and Top
 * helpers turn vertices back into layout positions, so expected values can be written in advances
 * instead of glyph shapes. The last test reads static label data and needs no fixture.
 */
#include <gtest/gtest.h>

#include "platform/engine/Player.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"

using namespace Platform;

namespace {
// DejaVu Sans Mono: every glyph advances 1233/2048 em.
constexpr float kSize = 10;
constexpr float kAdvance = 1233.f / 2048.f * kSize;

class LabelGeometry : public ::testing::Test {
 protected:
  void SetUp() override {
    UIFont::SetFontPath("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    font = UIFont::Default();
    // A fatal failure here keeps the test body from running, so no test reaches a label that is
    // still null.
    ASSERT_NE(font, nullptr) << "fonts-dejavu-core is not installed";
    label = GameObject::Create("l")->AddComponent<UILabel>();
    label->fontSize = static_cast<int>(kSize);
    label->width = 100;
    label->height = 40;
  }
  // Pen position of glyph i of the fill: its left x less the glyph's bearing.
  float Pen(const UIGeometry& g, std::size_t glyph, char32_t cp) const {
    // The index counts visible glyphs only, since spaces have no quad: in "a b c" the c is glyph 2
    // and starts at vertex 8.
    return g.verts[glyph * 4].x - font->GlyphBox(cp, kSize).x0;
  }
  // Top of the text block: the first baseline plus the ascent.
  float Top(const UIGeometry& g, char32_t cp) const {
    // Reads the first vertex of the fill, so cp must be the text's first visible glyph.
    return g.verts[0].y - font->GlyphBox(cp, kSize).y0 + font->Ascent(kSize);
  }

  Player player;
  std::shared_ptr<const UIFont> font;
  UILabel* label = nullptr;
};
}  // namespace

TEST_F(LabelGeometry, GlyphsFollowAdvancesPivotAndAlignment) {
  ASSERT_NEAR(font->Advance('a', kSize), kAdvance, 1e-4);
  // About 18.06. With a TopRight pivot the box spans x -100 to 0, so centred text starts at -50 -
  // 9.03 = -59.03.
  const float lw = 3 * kAdvance;  // "abc"
  struct Case {
    UIPivot pivot;
    UIAlignment alignment;
    float pen, top;
  } cases[] = {
      {UIPivot::TopLeft, UIAlignment::Automatic, 0, 0},
      {UIPivot::Center, UIAlignment::Automatic, -lw / 2, 20},
      {UIPivot::BottomRight, UIAlignment::Automatic, -lw, 40},
      {UIPivot::TopLeft, UIAlignment::Right, 100 - lw, 0},
      {UIPivot::TopLeft, UIAlignment::Center, 50 - lw / 2, 0},
      {UIPivot::Right, UIAlignment::Left, -100, 20},
      {UIPivot::TopRight, UIAlignment::Center, -50 - lw / 2, 0},
      {UIPivot::Bottom, UIAlignment::Right, 50 - lw, 40},
      {UIPivot::BottomLeft, UIAlignment::Justified, 0, 40},  // a last line is not stretched
  };
  label->SetText("abc");
  for (const auto& c : cases) {
    label->pivot = c.pivot;
    label->alignment = c.alignment;
    UIGeometry g;
    label->Fill(g);
    // Identifies the failing case: the last digit is the alignment, the digits before it the
    // pivot.
    SCOPED_TRACE(static_cast<int>(c.pivot) * 10 + static_cast<int>(c.alignment));
    // Fatal, because the checks below index the vertices of all three glyphs.
    ASSERT_EQ(g.verts.size(), 12u);
    EXPECT_NEAR(Pen(g, 0, 'a'), c.pen, 1e-3);
    EXPECT_NEAR(Pen(g, 1, 'b'), c.pen + kAdvance, 1e-3);
    EXPECT_NEAR(Pen(g, 2, 'c'), c.pen + 2 * kAdvance, 1e-3);
    EXPECT_NEAR(Top(g, 'a'), c.top, 1e-3);
    // Quad order: bottom-left, top-left, top-right, bottom-right.
    EXPECT_EQ(g.verts[0].x, g.verts[1].x);
    EXPECT_LT(g.verts[0].y, g.verts[1].y);
    EXPECT_LT(g.verts[1].x, g.verts[2].x);
    EXPECT_EQ(g.verts[2].x, g.verts[3].x);
  }
}

TEST_F(LabelGeometry, LinesStackAndJustifiedLinesReachTheRightEdge) {
  label->pivot = UIPivot::TopLeft;
  label->SetText("a b c\nd");
  UIGeometry g;
  label->alignment = UIAlignment::Right;
  label->Fill(g);
  ASSERT_EQ(g.verts.size(), 16u);  // spaces make no quads
  EXPECT_NEAR(Pen(g, 0, 'a'), 100 - 5 * kAdvance, 1e-3);
  EXPECT_NEAR(Pen(g, 3, 'd'), 100 - kAdvance, 1e-3);
  // Compares baselines. y grows upwards, so the second line lies one line height lower; vertex 12
  // starts glyph 3, the d.
  EXPECT_NEAR(g.verts[12].y - font->GlyphBox('d', kSize).y0, g.verts[0].y - font->GlyphBox('a', kSize).y0 - font->LineHeight(kSize), 1e-3);

  label->alignment = UIAlignment::Justified;
  label->Fill(g);
  EXPECT_NEAR(Pen(g, 0, 'a'), 0, 1e-3);
  EXPECT_NEAR(Pen(g, 2, 'c'), 100 - kAdvance, 1e-3);  // stretched to the edge
  EXPECT_NEAR(Pen(g, 3, 'd'), 0, 1e-3);               // the last line is not
}

// Colours nest: the first [-] returns from green to red, the second to the label's white. The
// label's alpha of 0.5 applies to coloured and plain glyphs alike.
TEST_F(LabelGeometry, MarkupColoursEffectCopiesAndPostFill) {
  label->pivot = UIPivot::TopLeft;
  label->color = {1, 1, 1, 0.5f};
  label->SetText("[ff0000]a[00ff00]b[-]c[-]d");
  UIGeometry g;
  label->Fill(g);
  ASSERT_EQ(g.verts.size(), 16u);
  EXPECT_EQ(g.cols[0], glm::vec4(1, 0, 0, 0.5f));
  EXPECT_EQ(g.cols[4], glm::vec4(0, 1, 0, 0.5f));
  EXPECT_EQ(g.cols[8], glm::vec4(1, 0, 0, 0.5f));
  EXPECT_EQ(g.cols[12], glm::vec4(1, 1, 1, 0.5f));
  const UIGeometry plain = g;

  std::size_t seen = 0;
  label->onPostFill = [&](UILabel&, UIGeometry& geo) { seen = geo.verts.size(); };
  label->effectStyle = UILabelEffect::Shadow;
  label->effectDistance = {2, 3};
  label->Fill(g);
  // 16 shadow vertices plus the 16 of the glyphs.
  ASSERT_EQ(g.verts.size(), 32u);
  EXPECT_EQ(seen, 32u);
  EXPECT_EQ(g.verts[0], plain.verts[0] + glm::vec3(2, -3, 0));  // copies first, under the glyphs
  EXPECT_EQ(g.verts[16], plain.verts[0]);
  EXPECT_EQ(g.cols[0], glm::vec4(0, 0, 0, 0.5f));
  label->effectStyle = UILabelEffect::Outline;
  label->Fill(g);
  // Four outline copies and then the glyphs, 4 * 16 + 16 = 80, so the originals start at vertex
  // 64.
  EXPECT_EQ(g.verts.size(), 80u);
  EXPECT_EQ(g.verts[64], plain.verts[0]);
}

TEST(LabelMirrorRecords, FlipMatrixAndLineRecordsAreReady) {
  EXPECT_EQ(UILabel::_FLIP * glm::vec4(2, 3, 4, 1), glm::vec4(-2, 3, 4, 1));
  EXPECT_EQ(UILabel::LineRecords().size(), 256u);
}
