// The label's half of right-to-left display: a mirrored camera flips the
// whole layout, and each label flips its own glyph geometry back, line by
// line, so that its text keeps reading in its normal direction.
#include <limits>

#include "platform/ui/UILabel.h"

namespace Platform {

namespace {
enum class Third { Left, Centre, Right };
Third ThirdOf(UIPivot p) { return static_cast<Third>(static_cast<int>(p) % 3); }

void Shift(UIGeometry& g, std::size_t from, std::size_t to, float o) {
  for (std::size_t i = from; i < to && i < g.verts.size(); ++i) g.verts[i].x = -g.verts[i].x + o;
}
}  // namespace

void UILabel::MirrorGeometry(UIGeometry& g) {
  const float W = Size().x;
  const Third third = ThirdOf(pivot);
  const auto column = static_cast<int>(third);  // 0 left, 1 centre, 2 right

  // Cases that need no measuring: one offset for the whole label.
  if ((alignment == UIAlignment::Automatic && third == Third::Centre) || alignment == UIAlignment::Center) {
    const float whole[] = {W, 0.0f, -W};
    Shift(g, 0, g.verts.size(), alignment == UIAlignment::Automatic ? 0.0f : whole[column]);
    return;
  }

  // Measure lines: four vertices per glyph; a glyph whose left edge jumps
  // back by more than 0.4 of the font size starts a new line.
  auto& records = LineRecords();
  const float lowest = std::numeric_limits<float>::lowest(), largest = std::numeric_limits<float>::max();
  const bool autoAlign = alignment == UIAlignment::Automatic;
  const float startRight = autoAlign && third == Third::Left ? 0.0f : lowest;
  const float startLeft = autoAlign && third == Third::Right ? 0.0f : largest;
  const float jump = 0.4f * static_cast<float>(fontSize);
  std::vector<float> firstLeft;  // x1 of each recorded line
  std::size_t count = 0;
  auto record = [&](std::size_t firstVertex, float minLeft, float maxRight, float x1) {
    if (count >= records.size()) records.resize(records.size() * 2);
    records[count] = {static_cast<int>(firstVertex), maxRight - minLeft, 0.0f};
    firstLeft.push_back(x1);
    ++count;
  };
  const std::size_t glyphs = g.verts.size() / 4;
  std::size_t lineStart = 0;
  float minLeft = startLeft, maxRight = startRight, prevLeft = 0, x1 = 0;
  for (std::size_t q = 0; q < glyphs; ++q) {
    const float left = g.verts[q * 4].x, right = g.verts[q * 4 + 3].x;
    if (q == 0) {
      x1 = left;
    } else if (left < prevLeft - jump) {
      record(lineStart, minLeft, maxRight, x1);
      lineStart = q * 4;
      minLeft = startLeft;
      maxRight = startRight;
      x1 = left;
    }
    minLeft = std::min(minLeft, left);
    maxRight = std::max(maxRight, right);
    prevLeft = left;
  }
  if (glyphs > 0 && minLeft < maxRight) record(lineStart, minLeft, maxRight, x1);
  if (count == 0) return;

  auto offset = [&](float w, float lineX1) -> float {
    switch (alignment) {
      case UIAlignment::Automatic:
        return third == Third::Left ? w : -w;
      case UIAlignment::Left: {
        const float o[] = {w + lineX1, w - W / 2 + lineX1, w - W + lineX1};
        return o[column];
      }
      case UIAlignment::Right: {
        const float o[] = {W + lineX1, W / 2 + lineX1, lineX1};
        return o[column];
      }
      case UIAlignment::Justified: {
        const float o[] = {w, w - W, w - 2 * W};
        return o[column];
      }
      case UIAlignment::Center:
        break;  // a whole-label case, handled above
    }
    return 0.0f;
  };

  if (count == 1) {
    // One line: its offset for every vertex, left and right alignment
    // without the line's start.
    const float w = records[0].width;
    float o = offset(w, 0.0f);
    if (alignment == UIAlignment::Left) {
      const float single[] = {w, w - W, w - 2 * W};
      o = single[column];
    } else if (alignment == UIAlignment::Right) {
      const float single[] = {2 * W - w, W - w, -w};
      o = single[column];
    }
    records[0].offset = o;
    Shift(g, 0, g.verts.size(), o);
    return;
  }
  for (std::size_t l = 0; l < count; ++l) {
    records[l].offset = offset(records[l].width, firstLeft[l]);
    const auto from = static_cast<std::size_t>(records[l].firstVertex);
    // A line's vertices run to the next recorded line's first vertex, the
    // last one's to the end of the geometry.
    const std::size_t to = l + 1 < count ? static_cast<std::size_t>(records[l + 1].firstVertex) : g.verts.size();
    Shift(g, from, to, records[l].offset);
  }
}

}  // namespace Platform
