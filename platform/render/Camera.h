#pragma once
// A camera of the render pipeline. A base camera renders first and then the
// overlay cameras of its stack in stack order, on top of its image; an
// overlay camera renders only through a base camera's stack. Cameras are
// held by handle (empty once destroyed), never by address. Registered in the
// component registry as "Camera", so templates can build it:
//   {"type": "Camera", "fields": {"depth": 1, "renderType": "Overlay",
//    "cullingMask": 32, "cameraStack": [{"$ref": "uiCam"}]}}
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "platform/engine/Object.h"
#include "platform/render/CameraStack.h"

namespace Platform {

enum class CameraRenderType { Base, Overlay };

class Camera : public MonoBehaviour {
 public:
  SORVA_COMPONENT(Camera)
  Camera();
  Camera(const Camera& other);  // a copy gets its own stack
  ~Camera() override;

  // Cameras of equal render type render in ascending depth.
  float depth() const { return depth_; }
  void SetDepth(float depth) { depth_ = depth; }

  CameraRenderType renderType() const { return renderType_; }
  void SetRenderType(CameraRenderType type) { renderType_ = type; }

  // Bit n set: objects on layer n are drawn. All layers by default.
  std::int32_t cullingMask() const { return cullingMask_; }
  void SetCullingMask(std::int32_t mask) { cullingMask_ = mask; }

  // Viewport as a fraction of the screen (x, y, width, height), and in
  // pixels.
  glm::vec4 rect() const { return rect_; }
  void SetRect(const glm::vec4& r) { rect_ = r; }
  glm::vec4 pixelRect() const;
  int pixelWidth() const { return static_cast<int>(pixelRect().z); }
  int pixelHeight() const { return static_cast<int>(pixelRect().w); }

  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  bool orthographic = false;
  float orthographicSize = 5.0f;

  // The view matrix: from the object's Transform (camera looks down -z)
  // unless set explicitly; the reset goes back to the computed one.
  glm::mat4 worldToCameraMatrix() const;
  void SetWorldToCameraMatrix(const glm::mat4& m) { view_ = m; }
  void ResetWorldToCameraMatrix() { view_.reset(); }
  // The projection: from field of view (or orthographic size), clip planes
  // and the pixel aspect unless set explicitly.
  glm::mat4 projectionMatrix() const;
  void SetProjectionMatrix(const glm::mat4& m) { proj_ = m; }
  void ResetProjectionMatrix() { proj_.reset(); }
  bool hasExplicitProjection() const { return proj_.has_value(); }

  // The camera of the engine's built-in (non-scriptable) rendering callbacks
  // while they run; empty under the scriptable pipeline.
  static Handle<Camera> current();
  // Enabled cameras on active objects, in the order they were enabled.
  static std::vector<Handle<Camera>> allCameras();

  // The overlay cameras this camera renders after itself (used while it is a
  // base camera). Never null; the same object for the camera's whole life.
  const std::shared_ptr<CameraStack>& cameraStack() const { return stack_; }

  void RemapReferences(const Remapper& remap) override;
  void Deserialize(const nlohmann::json& fields, TemplateContext& ctx) override;

  // Adds "Camera" to the component registry (also done at start-up; calling
  // it again changes nothing).
  static void RegisterComponent();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  glm::vec4 rect_{0.0f, 0.0f, 1.0f, 1.0f};
  std::optional<glm::mat4> view_, proj_;
  float depth_ = 0.0f;
  CameraRenderType renderType_ = CameraRenderType::Base;
  std::int32_t cullingMask_ = -1;
  std::shared_ptr<CameraStack> stack_;
};

}  // namespace Platform
