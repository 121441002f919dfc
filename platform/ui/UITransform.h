#pragma once
// Local position and scale of a UI object. The engine's objects carry only
// their tree, so the toolkit keeps placement in this component, added on
// first use by Of().
#include <glm/vec3.hpp>

#include "platform/engine/Object.h"

namespace Platform {

class UITransform : public Component {
 public:
  SORVA_COMPONENT(UITransform)
  glm::vec3 localPosition{0, 0, 0};
  glm::vec3 localScale{1, 1, 1};

  // The object's transform, added when it has none.
  static UITransform& Of(GameObject* go);
  void Deserialize(const nlohmann::json& fields, TemplateContext& ctx) override;
};

}  // namespace Platform
