#pragma once
// Runs the screen effect registered for the camera being rendered, lending
// it two temporaries, "temp" and "temp2". The action reads the camera image
// from rtSource, takes temporaries only under those two ids (at any size),
// writes its result back into rtSource and leaves the temporaries to this
// pass's frame cleanup.
#include <functional>

#include "platform/render/RenderPass.h"

class ScreenEffect_RenderPass : public Platform::ScriptableRenderPass {
 public:
  using RenderAction = std::function<void(Platform::CommandBuffer&, Platform::RenderingData&, ScreenEffect_RenderPass&)>;
  struct Setting {
    int passEvent = Platform::RenderPassEvent::AfterRenderingTransparents;
    RenderAction renderAction;
  };

  ScreenEffect_RenderPass();

  Platform::RenderTargetIdentifier rtSource;
  Platform::RenderTargetHandle tempRT;
  Platform::RenderTargetHandle tempRT2;
  RenderAction renderAction;
  int screenWidth = 0;
  int screenHeight = 0;
  static constexpr const char* k_RenderTag = "Screen Effect";

  void OnCameraSetup(Platform::CommandBuffer& cmd, const Platform::RenderingData& data) override;
  void Configure(Platform::CommandBuffer& cmd, const Platform::RenderTextureDescriptor& desc) override;
  void Execute(Platform::ScriptableRenderContext& context, Platform::RenderingData& data) override;
  void FrameCleanup(Platform::CommandBuffer& cmd) override;
};
