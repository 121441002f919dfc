/*
 * Builds an object's world matrix by walking up the hierarchy, and reads position and scale from
 * template fields. Each call recomputes the whole chain, so a changed local value needs no
 * invalidation.
 */
#include "platform/render/Transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/Template.h"

namespace Platform {

Transform::~Transform() = default;

Transform* Transform::Of(const GameObject* go) { return go ? go->GetComponent<Transform>() : nullptr; }

const Transform* Transform::ParentTransform() const {
  // Ancestors without a Transform are skipped and add nothing to the matrix.
  for (auto* p = gameObject() ? gameObject()->parent() : nullptr; p; p = p->parent())
    if (auto* t = Of(p)) return t;
  return nullptr;
}

glm::mat4 Transform::localToWorldMatrix() const {
  // Scale applies first, then rotation, then translation: unrotated, scale 2 and position 5 take
  // local x 3 to 11.
  glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition) * glm::mat4_cast(localRotation) *
                    glm::scale(glm::mat4(1.0f), localScale);
  auto* parent = ParentTransform();
  return parent ? parent->localToWorldMatrix() * local : local;
}

glm::vec3 Transform::position() const { return glm::vec3(localToWorldMatrix()[3]); }

void Transform::Deserialize(const nlohmann::json& fields, TemplateContext& ctx) {
  auto vec3 = [&](const char* key, glm::vec3& out) {
    auto it = fields.find(key);
    // An absent key leaves the current value as it is.
    if (it == fields.end()) return;
    if (!it->is_array() || it->size() != 3 || !(*it)[0].is_number() || !(*it)[1].is_number() || !(*it)[2].is_number())
      return ctx.Fail(std::string("Transform ") + key + " is not three numbers");
    out = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
  };
  if (!fields.is_object()) return;
  vec3("position", localPosition);
  vec3("scale", localScale);
}

namespace {
// Registers during static initialisation; the bool only gives the call a variable to initialise.
const bool g_registered = (ComponentRegistry::Register<Transform>("Transform"), true);
}  // namespace

}  // namespace Platform
