#include "effects/GrabScreen_RenderPass.h"

#include "platform/render/GL.h"
#include "platform/render/RenderContext.h"
#include "platform/render/ScriptableRenderer.h"

using namespace Platform;

GrabScreen_RenderPass::GrabScreen_RenderPass() { tempColorTarget.Init(m_GrabPassName); }

void GrabScreen_RenderPass::OnCameraSetup(CommandBuffer& cmd, const RenderingData& data) {
  // Half the screen, not the camera target: a viewport or render scale does
  // not shrink the grab texture.
  int w = Screen::width() / 2, h = Screen::height() / 2;
  taken_ = w >= 1 && h >= 1;  // a screen of one pixel has no half to grab into
  if (taken_) {
    cmd.GetTemporaryRT(tempColorTarget.id(), w, h, 0);
    cmd.SetGlobalTexture(tempColorTarget.id(), tempColorTarget.Identifier());
  }
  currentTarget = data.cameraData.renderer ? data.cameraData.renderer->cameraColorTarget() : RenderTargetIdentifier();
}

void GrabScreen_RenderPass::Execute(ScriptableRenderContext& context, RenderingData&) {
  if (!taken_) return;
  auto* cmd = CommandBufferPool::Get(k_RenderTag);
  Blit(*cmd, currentTarget, tempColorTarget.Identifier());
  context.ExecuteCommandBuffer(*cmd);
  CommandBufferPool::Release(cmd);
}

void GrabScreen_RenderPass::FrameCleanup(CommandBuffer& cmd) {
  cmd.ReleaseTemporaryRT(tempColorTarget.id());
  taken_ = false;
}
