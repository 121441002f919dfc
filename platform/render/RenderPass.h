#pragma once
// A render pass: the pipeline calls, per camera and in this order, camera
// set-up (all passes), then configure and execute (pass by pass in event
// order), then frame cleanup (all passes). One pass object may serve many
// cameras; what it holds per camera is written before it is enqueued.
#include "platform/render/CommandBuffer.h"
#include "platform/render/RenderingData.h"

namespace Platform {

class ScriptableRenderContext;

// Numeric injection points; passes run in ascending event, ties in the
// order they were enqueued.
namespace RenderPassEvent {
constexpr int BeforeRendering = 0;
constexpr int BeforeRenderingOpaques = 250;
constexpr int AfterRenderingOpaques = 300;
constexpr int BeforeRenderingTransparents = 450;
constexpr int AfterRenderingTransparents = 500;
constexpr int BeforeRenderingPostProcessing = 550;
constexpr int AfterRenderingPostProcessing = 600;
constexpr int AfterRendering = 1000;
}  // namespace RenderPassEvent

class ScriptableRenderPass {
 public:
  virtual ~ScriptableRenderPass() = default;

  int renderPassEvent = RenderPassEvent::AfterRenderingOpaques;

  virtual void OnCameraSetup(CommandBuffer& /*cmd*/, const RenderingData& /*data*/) {}
  virtual void Configure(CommandBuffer& /*cmd*/, const RenderTextureDescriptor& /*cameraTargetDescriptor*/) {}
  virtual void Execute(ScriptableRenderContext& context, RenderingData& data) = 0;
  virtual void FrameCleanup(CommandBuffer& /*cmd*/) {}

  // The pass's target; none means the camera's.
  void ConfigureTarget(RenderTargetIdentifier target) { colorAttachment_ = target; }
  RenderTargetIdentifier colorAttachment() const { return colorAttachment_; }

 protected:
  // The pipeline's own blit: a copy when material is null.
  static void Blit(CommandBuffer& cmd, RenderTargetIdentifier source, RenderTargetIdentifier dest,
                   std::shared_ptr<Material> material = nullptr, int pass = 0) {
    cmd.Blit(source, dest, std::move(material), pass);
  }

 private:
  RenderTargetIdentifier colorAttachment_;
};

}  // namespace Platform
