#pragma once
// Copies the camera image into a half-screen texture that shaders read as
// "_GrabPassTexture". Each camera registered for it gets its own copy while
// it renders.
#include <memory>

#include "platform/render/RenderObjects.h"
#include "platform/render/RenderPass.h"

class GrabScreen_RenderPass : public Platform::ScriptableRenderPass {
 public:
  struct Setting {
    int grabPassEvent = Platform::RenderPassEvent::AfterRenderingTransparents;
    std::shared_ptr<Platform::RenderObjectsPass> renderObjectPass;
  };

  static constexpr const char* k_RenderTag = "grab pass";

  GrabScreen_RenderPass();

  Platform::RenderTargetIdentifier currentTarget;
  Platform::RenderTargetHandle tempColorTarget;
  const std::string m_GrabPassName = "_GrabPassTexture";

  void OnCameraSetup(Platform::CommandBuffer& cmd, const Platform::RenderingData& data) override;
  void Execute(Platform::ScriptableRenderContext& context, Platform::RenderingData& data) override;
  void FrameCleanup(Platform::CommandBuffer& cmd) override;

 private:
  bool taken_ = false;
};
