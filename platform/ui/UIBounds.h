#pragma once
// The rectangle that the enabled widgets of an active subtree cover, in the
// coordinates of one of its ancestors (or of the root itself), from their
// Transforms' positions and scales. Layout containers measure cells with it.
#include <glm/vec2.hpp>

#include "platform/engine/Object.h"

namespace Platform {

struct UIBounds {
  glm::vec2 min{0, 0};
  glm::vec2 max{0, 0};
  bool empty = true;

  glm::vec2 size() const { return empty ? glm::vec2(0, 0) : max - min; }
  // relativeTo is root or one of its ancestors; with root itself, root's
  // own Transform is not applied.
  static UIBounds Of(GameObject* root, const GameObject* relativeTo);
};

}  // namespace Platform
