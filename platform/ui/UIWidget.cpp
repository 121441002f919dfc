/*
 * Places widgets and loads their fields: a widget's rectangle comes from its size and pivot, its
 * panel from a walk up the parents, and the Deserialize methods read JSON fields by name through
 * UIFields.
 */
#include "platform/ui/UIWidget.h"

#include "platform/ui/UIFields.h"
#include "platform/ui/UIHooks.h"

namespace Platform {

Transform& UITransformOf(GameObject* go) {
  if (auto* t = Transform::Of(go)) return *t;
  return *go->AddComponent<Transform>();
}

UIPanel* UIWidget::panel() const {
  for (GameObject* go = gameObject(); go; go = go->parent())
    if (auto* p = go->GetComponent<UIPanel>()) return p;
  return nullptr;
}

UIWidget::Rect UIWidget::LocalRect() {
  const glm::vec2 size = Size();
  // Pivots are numbered row by row, three to a row, so reordering UIPivot breaks this. BottomRight
  // is 8, giving column 1 and row 1: a 100 by 40 widget spans left -100, bottom 0, right 0, top
  // 40.
  const float column = static_cast<float>(static_cast<int>(pivot) % 3) * 0.5f;
  const float row = static_cast<float>(static_cast<int>(pivot) / 3) * 0.5f;
  const float left = -column * size.x, top = row * size.y;
  return {left, top - size.y, left + size.x, top};
}

void UIWidget::Deserialize(const nlohmann::json& f, TemplateContext&) {
  UIFields::ReadColor(f, "color", color);
  UIFields::ReadEnum(f, "pivot", pivot);
  UIFields::Read(f, "width", width);
  UIFields::Read(f, "height", height);
  UIFields::Read(f, "depth", depth);
}

void UIPanel::Deserialize(const nlohmann::json& f, TemplateContext&) {
  UIFields::Read(f, "depth", depth);
  UIFields::Read(f, "alpha", alpha);
}

void UIRoot::Deserialize(const nlohmann::json& f, TemplateContext&) { UIFields::Read(f, "manualHeight", manualHeight); }

void UICamera::Awake() {
  // Comes before the hook so that the hook finds a camera; one already present keeps its own
  // projection.
  if (!camera()) gameObject()->AddComponent<Camera>()->orthographic = true;
  UIHooks::CameraWoke(*this);
}

void UIBoxCollider::Deserialize(const nlohmann::json& f, TemplateContext&) {
  UIFields::Read(f, "width", width);
  UIFields::Read(f, "height", height);
}

}  // namespace Platform
