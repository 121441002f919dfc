/*
 * Scrolls by moving the view's own transform. Relative moves, drag amounts and resets all pass
 * through MoveTo, which applies the movement axis and limits before recording the offset.
 */
#include "platform/ui/UIScrollView.h"

#include <algorithm>

#include "platform/ui/UIBounds.h"
#include "platform/ui/UIFields.h"
#include "platform/ui/UIWidget.h"

namespace Platform {

glm::vec2 UIScrollView::ScrollRange() {
  const glm::vec2 content = UIBounds::Of(gameObject(), gameObject()).size();
  // Content smaller than the view gives 0, which also keeps the clamp bounds in MoveTo ordered.
  return {std::max(0.f, content.x - viewSize.x), std::max(0.f, content.y - viewSize.y)};
}

void UIScrollView::MoveTo(glm::vec2 target) {
  if (movement == Movement::Horizontal) target.y = 0;
  if (movement == Movement::Vertical) target.x = 0;
  if (restrictWithinPanel) {
    const glm::vec2 range = ScrollRange();
    // Offsets run from -range to 0 in x but from 0 to range in y.
    target.x = std::clamp(target.x, -range.x, 0.f);
    target.y = std::clamp(target.y, 0.f, range.y);
  }
  Transform& t = UITransformOf(gameObject());
  // The content moves by the offset, the view's window the other way.
  t.localPosition.x += target.x - offset_.x;
  // Adding only the change preserves the transform's starting position: going from offset 30 to
  // 100 moves it by 70.
  t.localPosition.y += target.y - offset_.y;
  offset_ = target;
}

void UIScrollView::MoveRelative(glm::vec2 delta) { MoveTo(offset_ + delta); }

void UIScrollView::SetDragAmount(float x, float y) {
  const glm::vec2 range = ScrollRange();
  MoveTo({-std::clamp(x, 0.f, 1.f) * range.x, std::clamp(y, 0.f, 1.f) * range.y});
}

void UIScrollView::ResetPosition() { MoveTo({0, 0}); }

void UIScrollView::Deserialize(const nlohmann::json& f, TemplateContext&) {
  UIFields::ReadEnum(f, "movement", movement);
  UIFields::Read(f, "viewWidth", viewSize.x);
  UIFields::Read(f, "viewHeight", viewSize.y);
  UIFields::Read(f, "restrictWithinPanel", restrictWithinPanel);
}

}  // namespace Platform
