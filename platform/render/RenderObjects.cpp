/*
 * Turns filter and override settings into one DrawRenderers command per execution. The constructor
 * and the state setters fill a shared settings record; Execute adds the override material and
 * sends the draw through a pooled command buffer.
 */
#include "platform/render/RenderObjects.h"

#include "platform/render/RenderContext.h"

namespace Platform {

RenderObjectsPass::RenderObjectsPass(std::string profilerTag, int event, std::vector<std::string> passNames,
                                     RenderQueueType queue, std::int32_t layerMask, CustomCameraSettings cameraSettings)
    : settings_(std::make_shared<DrawingSettings>()) {
  renderPassEvent = event;
  settings_->tag = std::move(profilerTag);
  settings_->passNames = std::move(passNames);
  settings_->queue = queue;
  settings_->layerMask = layerMask;
  settings_->camera = cameraSettings;
}

void RenderObjectsPass::SetDepthState(bool writeEnabled, CompareFunction compare) {
  settings_->overrideDepth = true;
  settings_->depth = {writeEnabled, compare};
}

void RenderObjectsPass::SetStencilState(int reference, CompareFunction compare, StencilOp pass, StencilOp fail,
                                        StencilOp zFail) {
  settings_->stencil = {true, reference, compare, pass, fail, zFail};
}

void RenderObjectsPass::Execute(ScriptableRenderContext& context, RenderingData&) {
  // Copied on every run, because both are public members that callers may change after
  // construction.
  settings_->overrideMaterial = overrideMaterial;
  settings_->overrideMaterialPassIndex = overrideMaterialPassIndex;
  auto* cmd = CommandBufferPool::Get(settings_->tag);
  cmd->DrawRenderers(settings_);
  context.ExecuteCommandBuffer(*cmd);
  // The buffer must be back in the pool before the camera ends, or the context counts it as not
  // returned.
  CommandBufferPool::Release(cmd);
}

}  // namespace Platform
