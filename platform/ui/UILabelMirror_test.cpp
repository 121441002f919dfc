#include <gtest/gtest.h>

#include "platform/engine/Player.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIHooks.h"
#include "platform/ui/UILabel.h"

using namespace Platform;

namespace {
// Hand-made geometry of a label 100 wide with font size 20: two glyphs per
// line, line 1 at [0,10] [12,20], line 2 at [2,10] [11,30] (its first glyph
// jumps back more than 0.4 x 20 from the last left edge, 12).
UIGeometry Quads(const std::vector<std::pair<float, float>>& glyphs) {
  UIGeometry g;
  for (auto [l, r] : glyphs) g.verts.insert(g.verts.end(), {{l, 0, 0}, {l, 5, 0}, {r, 5, 0}, {r, 0, 0}});
  g.cols.resize(g.verts.size());
  return g;
}
const std::vector<std::pair<float, float>> kLine1 = {{0, 10}, {12, 20}};
const std::vector<std::pair<float, float>> kTwoLines = {{0, 10}, {12, 20}, {2, 10}, {11, 30}};

struct Case {
  UIAlignment align;
  UIPivot pivot;
  std::vector<float> offsets;  // per line as measured by hand; one: whole label
};
}  // namespace

TEST(LabelMirror, OffsetsByAlignmentPivotAndLines) {
  Player player;
  auto* label = GameObject::Create("l")->AddComponent<UILabel>();
  label->width = 100;
  label->fontSize = 20;
  using A = UIAlignment;
  using P = UIPivot;
  // Two lines: w1 = 20, x1 = 0; w2 = 28, x2 = 2 (automatic: the running
  // right edge starts at 0 for a left pivot, the left edge at 0 for a right
  // pivot, so the second line measures 30 there).
  const std::vector<Case> twoLines = {
      {A::Automatic, P::Left, {20, 28}},    {A::Automatic, P::TopRight, {-20, -30}}, {A::Automatic, P::Center, {0, 0}},
      {A::Left, P::BottomLeft, {20, 30}},   {A::Left, P::Top, {-30, -20}},           {A::Left, P::Right, {-80, -70}},
      {A::Right, P::Left, {100, 102}},      {A::Right, P::Bottom, {50, 52}},         {A::Right, P::BottomRight, {0, 2}},
      {A::Justified, P::TopLeft, {20, 28}}, {A::Justified, P::Center, {-80, -72}},   {A::Justified, P::Right, {-180, -172}},
      {A::Center, P::Left, {100, 100}},     {A::Center, P::Center, {0, 0}},          {A::Center, P::Right, {-100, -100}},
  };
  // One line (w = 20): left and right alignment take no line start.
  const std::vector<Case> oneLine = {
      {A::Automatic, P::Left, {20}}, {A::Automatic, P::Right, {-20}}, {A::Automatic, P::Top, {0}},
      {A::Left, P::Left, {20}},      {A::Left, P::Center, {-80}},     {A::Left, P::Right, {-180}},
      {A::Right, P::Left, {180}},    {A::Right, P::Center, {80}},     {A::Right, P::Right, {-20}},
      {A::Justified, P::Left, {20}}, {A::Justified, P::Center, {-80}}, {A::Justified, P::Right, {-180}},
      {A::Center, P::TopLeft, {100}}, {A::Center, P::Bottom, {0}},     {A::Center, P::BottomRight, {-100}},
  };
  for (auto* set : {&twoLines, &oneLine}) {
    for (const auto& c : *set) {
      SCOPED_TRACE(testing::Message() << "lines " << c.offsets.size() << " align " << static_cast<int>(c.align) << " pivot "
                                      << static_cast<int>(c.pivot));
      label->alignment = c.align;
      label->pivot = c.pivot;
      const auto& glyphs = set == &twoLines ? kTwoLines : kLine1;
      UIGeometry g = Quads(glyphs);
      UIGeometry before = g;
      label->MirrorGeometry(g);
      for (std::size_t i = 0; i < g.verts.size(); ++i) {
        std::size_t line = set == &twoLines && i >= 8 ? 1 : 0;
        EXPECT_FLOAT_EQ(g.verts[i].x, -before.verts[i].x + c.offsets[line]) << "vertex " << i;
        EXPECT_EQ(g.verts[i].y, before.verts[i].y);
      }
    }
  }
  // No glyph: nothing to measure, nothing moves.
  label->alignment = A::Left;
  UIGeometry empty;
  label->MirrorGeometry(empty);
  EXPECT_TRUE(empty.verts.empty());
}

TEST(LabelMirror, ManyLinesGrowTheSharedRecords) {
  Player player;
  auto* label = GameObject::Create("l")->AddComponent<UILabel>();
  label->width = 100;
  label->fontSize = 20;
  label->alignment = UIAlignment::Left;
  label->pivot = UIPivot::Left;
  std::vector<std::pair<float, float>> glyphs;
  for (int l = 0; l < 300; ++l) glyphs.insert(glyphs.end(), {{0, 10}, {50, 60}});
  UIGeometry g = Quads(glyphs);
  label->MirrorGeometry(g);
  ASSERT_GE(UILabel::LineRecords().size(), 300u);
  EXPECT_EQ(UILabel::LineRecords()[299].firstVertex, 299 * 8);
  EXPECT_FLOAT_EQ(UILabel::LineRecords()[299].offset, 60.0f);  // w 60 + x1 0
  EXPECT_FLOAT_EQ(g.verts.back().x, 0.0f);  // the right edge 60 lands on 0
  EXPECT_FLOAT_EQ(g.verts[g.verts.size() - 4].x, 10.0f);
}

TEST(LabelMirror, FillMirrorsOnlyWhileTheQueryHolds) {
  Player player;
  UIFont::SetFontPath("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
  ASSERT_NE(UIFont::Default(), nullptr) << "fonts-dejavu-core is not installed";
  auto* label = GameObject::Create("l")->AddComponent<UILabel>();
  label->width = 200;
  label->alignment = UIAlignment::Center;
  label->pivot = UIPivot::Left;
  label->SetText("abc");
  UIGeometry plain, mirrored;
  label->Fill(plain);
  bool on = true;
  UIHooks::SetMirrorQuery([&] { return on; });
  label->Fill(mirrored);
  ASSERT_EQ(plain.verts.size(), mirrored.verts.size());
  for (std::size_t i = 0; i < plain.verts.size(); ++i) EXPECT_FLOAT_EQ(mirrored.verts[i].x, -plain.verts[i].x + 200);
  on = false;
  UIGeometry again;
  label->Fill(again);
  EXPECT_EQ(again.verts, plain.verts);
  UIHooks::Reset();
}
