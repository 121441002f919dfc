#pragma once
// Widgets: the visible pieces of a UI tree (labels, sprites, progress bars).
// Each belongs to the nearest panel on its object or above it, which orders
// drawing by depth.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/engine/Object.h"
#include "platform/render/Camera.h"
#include "platform/render/Transform.h"

namespace Platform {

class UIPanel;

// The object's Transform, added when it has none (UI objects are placed
// by their layout containers).
Transform& UITransformOf(GameObject* go);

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
  // The size it covers: width and height, unless the widget sizes itself.
  virtual glm::vec2 Size() { return {width, height}; }
  // Its rectangle around its own origin (placed by the pivot), y up.
  struct Rect {
    float left, bottom, right, top;
  };
  Rect LocalRect();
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

// Marks a camera as drawing UI. When it wakes it makes sure its object has
// an orthographic Camera, then runs the UIHooks camera-wake hook (where a
// mirroring component is added).
class UICamera : public MonoBehaviour {
 public:
  SORVA_COMPONENT(UICamera)
  Camera* camera() const { return GetComponent<Camera>(); }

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
