#pragma once
// What the pipeline knows about the camera being rendered.
#include <glm/mat4x4.hpp>

#include "platform/engine/Object.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderTarget.h"

namespace Platform {

class ScriptableRenderer;

struct CameraData {
  // The renderer drawing this camera (valid while it renders).
  ScriptableRenderer* renderer = nullptr;
  Handle<Camera> camera;
  // The base camera whose colour target this camera draws into (itself for
  // a base camera).
  Handle<Camera> baseCamera;
  RenderTextureDescriptor cameraTargetDescriptor;
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
};

struct RenderingData {
  CameraData cameraData;
};

}  // namespace Platform
