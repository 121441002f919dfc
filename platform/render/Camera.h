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

  // The overlay cameras this camera renders after itself (used while it is a
  // base camera). Never null; the same object for the camera's whole life.
  const std::shared_ptr<CameraStack>& cameraStack() const { return stack_; }

  void RemapReferences(const Remapper& remap) override;
  void Deserialize(const nlohmann::json& fields, TemplateContext& ctx) override;

  // Adds "Camera" to the component registry (also done at start-up; calling
  // it again changes nothing).
  static void RegisterComponent();

 private:
  float depth_ = 0.0f;
  CameraRenderType renderType_ = CameraRenderType::Base;
  std::int32_t cullingMask_ = -1;
  std::shared_ptr<CameraStack> stack_;
};

}  // namespace Platform
