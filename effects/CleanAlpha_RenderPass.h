#pragma once
// Draws "mat_screenCleanAlpha.mat" over the camera's target before the
// opaque objects.
#include "effects/ScreenMesh_RenderPass.h"

class CleanAlpha_RenderPass : public ScreenMesh_RenderPass {
 public:
  CleanAlpha_RenderPass();

 protected:
  void LoadMaterial() override;
};
