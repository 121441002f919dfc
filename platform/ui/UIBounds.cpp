/*
 * Measures a subtree in two walks: Of goes up from root to relativeTo to collect one offset and
 * scale, then Grow goes down and merges the widgets' rectangles under that mapping. Rotation is
 * not taken into account.
 */
#include "platform/ui/UIBounds.h"

#include <algorithm>

#include <glm/common.hpp>

#include "platform/ui/UIWidget.h"

namespace Platform {
namespace {
void Grow(GameObject* go, glm::vec2 offset, glm::vec2 scale, UIBounds& b) {
  // An inactive object also hides its children from the measure.
  if (go->IsDestroying() || !go->activeSelf()) return;
  for (const auto& c : go->components()) {
    auto* w = dynamic_cast<UIWidget*>(c.get());
    if (!w || w->IsDestroying() || !w->enabled()) continue;
    const UIWidget::Rect r = w->LocalRect();
    const glm::vec2 a = offset + scale * glm::vec2(r.left, r.bottom);
    const glm::vec2 z = offset + scale * glm::vec2(r.right, r.top);
    // A negative scale swaps the corners, so they are ordered again before merging.
    const glm::vec2 lo = glm::min(a, z), hi = glm::max(a, z);
    b.min = b.empty ? lo : glm::min(b.min, lo);
    b.max = b.empty ? hi : glm::max(b.max, hi);
    b.empty = false;
  }
  for (const auto& ch : go->children()) {
    const Transform* t = Transform::Of(ch.get());
    const glm::vec2 pos = t ? glm::vec2(t->localPosition) : glm::vec2(0, 0);
    const glm::vec2 sc = t ? glm::vec2(t->localScale) : glm::vec2(1, 1);
    Grow(ch.get(), offset + scale * pos, scale * sc, b);
  }
}
}  // namespace

UIBounds UIBounds::Of(GameObject* root, const GameObject* relativeTo) {
  glm::vec2 offset{0, 0}, scale{1, 1};
  for (GameObject* go = root; go && go != relativeTo; go = go->parent()) {
    if (const Transform* t = Transform::Of(go)) {
      // Each step up applies that object's mapping to the offset: position 10, scale 2 under
      // position 1, scale 3 gives offset 3 * 10 + 1 = 31 and scale 6.
      offset = glm::vec2(t->localScale) * offset + glm::vec2(t->localPosition);
      scale *= glm::vec2(t->localScale);
    }
  }
  UIBounds b;
  Grow(root, offset, scale, b);
  return b;
}

}  // namespace Platform
