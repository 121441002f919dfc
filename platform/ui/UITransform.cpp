/*
 * Finds or adds the placement component of an object, which must not be null, and reads position
 * and scale from JSON fields.
 */
#include "platform/ui/UITransform.h"

#include "platform/ui/UIFields.h"

namespace Platform {

UITransform& UITransform::Of(GameObject* go) {
  if (auto* t = go->GetComponent<UITransform>()) return *t;
  return *go->AddComponent<UITransform>();
}

void UITransform::Deserialize(const nlohmann::json& fields, TemplateContext&) {
  UIFields::ReadVec3(fields, "localPosition", localPosition);
  UIFields::ReadVec3(fields, "localScale", localScale);
}

}  // namespace Platform
