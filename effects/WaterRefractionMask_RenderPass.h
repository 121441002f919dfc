#pragma once
// Draws every enabled shallow-water object with pass 0 of its material into
// the target bound at its event (the camera's).
#include "platform/render/RenderPass.h"

class WaterRefractionMask_RenderPass : public Platform::ScriptableRenderPass {
 public:
  struct Setting {
    int passEvent = Platform::RenderPassEvent::AfterRenderingOpaques;
  };
  static constexpr const char* COMMAND_BUFFER_TAG = "RefractionMaskPass";

  WaterRefractionMask_RenderPass() { renderPassEvent = Platform::RenderPassEvent::AfterRenderingOpaques; }
  void Execute(Platform::ScriptableRenderContext& context, Platform::RenderingData& data) override;
};
