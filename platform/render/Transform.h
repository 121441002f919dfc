#pragma once
// Position, rotation and scale of an object relative to its parent object's
// Transform (or the world when no ancestor has one). Registered as
// "Transform": {"type": "Transform", "fields": {"position": [x, y, z]}}.
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/engine/Object.h"

namespace Platform {

class Transform : public Component {
 public:
  SORVA_COMPONENT(Transform)
  Transform() = default;
  ~Transform() override;

  glm::vec3 localPosition{0.0f};
  glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale{1.0f};

  glm::mat4 localToWorldMatrix() const;
  glm::vec3 position() const;
  void Deserialize(const nlohmann::json& fields, TemplateContext& ctx) override;

  // The Transform of an object, when it has one.
  static Transform* Of(const GameObject* go);

 private:
  const Transform* ParentTransform() const;
};

}  // namespace Platform
