#pragma once
// A scroll view: a window of viewSize onto the content below it. Scrolling
// moves the view's object (its Transform) against the content; the offset
// from the start position is kept, so ResetPosition returns to the start
// even after the object was placed elsewhere meanwhile. Vertical views
// scroll down the content (offset y from 0 up to content height less view
// height), horizontal ones along it (x from 0 down to the negative).
#include <glm/vec2.hpp>

#include "platform/engine/Object.h"

namespace Platform {

class UIScrollView : public MonoBehaviour {
 public:
  SORVA_COMPONENT(UIScrollView)
  enum class Movement { Horizontal, Vertical, Unrestricted };

  Movement movement = Movement::Vertical;
  glm::vec2 viewSize{100, 100};
  // Keep the content inside the view when moving.
  bool restrictWithinPanel = true;

  glm::vec2 offset() const { return offset_; }
  // How far the content can move: content size less view size, at least 0.
  glm::vec2 ScrollRange();
  // Moves by delta (only along the allowed axes), restricted to the range.
  void MoveRelative(glm::vec2 delta);
  // 0..1 along each axis of the range.
  void SetDragAmount(float x, float y);
  // Back to the start.
  void ResetPosition();
  void Deserialize(const nlohmann::json& fields, TemplateContext& ctx) override;

 private:
  void MoveTo(glm::vec2 offset);
  glm::vec2 offset_{0, 0};
};

}  // namespace Platform
