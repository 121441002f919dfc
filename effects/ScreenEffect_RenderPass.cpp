/*
 * Wraps a registered action in a pooled command buffer. OnCameraSetup picks the camera image
 * first, Configure then binds it as the target and notes the screen size, Execute runs the action,
 * and FrameCleanup gives back both temporaries.
 */
#include "effects/ScreenEffect_RenderPass.h"

#include "platform/render/Camera.h"
#include "platform/render/RenderContext.h"
#include "platform/render/ScriptableRenderer.h"

using namespace Platform;

ScreenEffect_RenderPass::ScreenEffect_RenderPass() {
  tempRT.Init("temp");
  tempRT2.Init("temp2");
}

void ScreenEffect_RenderPass::OnCameraSetup(CommandBuffer&, const RenderingData& data) {
  rtSource = data.cameraData.renderer ? data.cameraData.renderer->cameraColorTarget() : RenderTargetIdentifier();
}

void ScreenEffect_RenderPass::Configure(CommandBuffer&, const RenderTextureDescriptor& desc) {
  ConfigureTarget(rtSource);
  // Without a current camera the size comes from the target descriptor.
  if (auto cur = Camera::current()) {
    screenWidth = cur->pixelWidth();
    screenHeight = cur->pixelHeight();
  } else {
    screenWidth = desc.width;
    screenHeight = desc.height;
  }
}

void ScreenEffect_RenderPass::Execute(ScriptableRenderContext& context, RenderingData& data) {
  if (!renderAction) return;
  auto* cmd = CommandBufferPool::Get(k_RenderTag);
  renderAction(*cmd, data, *this);
  // The action has only recorded commands so far; they must be submitted before the buffer returns
  // to the pool.
  context.ExecuteCommandBuffer(*cmd);
  CommandBufferPool::Release(cmd);
}

void ScreenEffect_RenderPass::FrameCleanup(CommandBuffer& cmd) {
  cmd.ReleaseTemporaryRT(tempRT.id());
  cmd.ReleaseTemporaryRT(tempRT2.id());
}
