#pragma once
// What the pipeline knows about the camera being rendered.
#include <glm/mat4x4.hpp>

#include "platform/engine/Object.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderTarget.h"

namespace Platform {

struct CameraData {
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
