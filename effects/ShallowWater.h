#pragma once
// A water surface. The enabled ones form a process-wide set that the
// refraction-mask pass draws; before every camera renders, each hands the
// camera's view-projection matrix and its inverse to its renderer's shared
// material ("MatrixVP", "MatrixInvVP"), so the shader can turn screen
// positions back into world positions.
#include <vector>

#include "platform/engine/Object.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderContext.h"

class ShallowWater : public Platform::MonoBehaviour {
 public:
  SORVA_COMPONENT(ShallowWater)
  ShallowWater() = default;
  ShallowWater(const ShallowWater& o) : MonoBehaviour(o) {}
  ~ShallowWater() override;

  // The enabled water objects, in the order they were enabled.
  static const std::vector<Platform::Handle<ShallowWater>>& visibles();

  void OnBeginCameraRendering(Platform::ScriptableRenderContext& context, Platform::Camera& camera);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  int token_ = 0;
};
