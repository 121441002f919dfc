#pragma once
// Widgets: the visible pieces of a UI tree (labels, sprites, progress bars).
// Each belongs to the nearest panel on its object or above it, which orders
// drawing by depth.
#include <glm/vec4.hpp>

#include "platform/engine/Object.h"

namespace Platform {

class UIPanel;

// Where the widget's own origin sits in its rectangle.
enum class UIPivot { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

class UIWidget : public MonoBehaviour {
 public:
  glm::vec4 color{1, 1, 1, 1};
  UIPivot pivot = UIPivot::Center;
  float width = 100;
  float height = 100;
  int depth = 0;

  // The panel this widget draws in, or nullptr.
  UIPanel* panel() const;
  void Deserialize(const nlohmann::json& fields, TemplateContext& ctx) override;

 protected:
  UIWidget() = default;
  UIWidget(const UIWidget&) = default;
};

// Groups widgets; panels draw in order of depth.
class UIPanel : public MonoBehaviour {
 public:
  SORVA_COMPONENT(UIPanel)
  int depth = 0;
  float alpha = 1;
  void Deserialize(const nlohmann::json& fields, TemplateContext& ctx) override;
};

// The top of a UI tree (the screen's coordinate space).
class UIRoot : public MonoBehaviour {
 public:
  SORVA_COMPONENT(UIRoot)
  int manualHeight = 720;
  void Deserialize(const nlohmann::json& fields, TemplateContext& ctx) override;
};

// A camera that draws UI layers. When it wakes it runs its set-up and then
// the UIHooks camera-wake hook (where a mirroring component is added).
class UICamera : public MonoBehaviour {
 public:
  SORVA_COMPONENT(UICamera)
  float depth = 0;
  bool orthographic = true;
  void Deserialize(const nlohmann::json& fields, TemplateContext& ctx) override;

 protected:
  void Awake() override;
};

// Receives clicks for the object it sits on; disabled, it lets none through.
class UIBoxCollider : public MonoBehaviour {
 public:
  SORVA_COMPONENT(UIBoxCollider)
  float width = 100;
  float height = 100;
  void Deserialize(const nlohmann::json& fields, TemplateContext& ctx) override;
};

}  // namespace Platform
