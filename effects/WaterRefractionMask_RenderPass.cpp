#include "effects/WaterRefractionMask_RenderPass.h"

#include "effects/ShallowWater.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderContext.h"

using namespace Platform;

void WaterRefractionMask_RenderPass::Execute(ScriptableRenderContext& context, RenderingData&) {
  auto* cmd = CommandBufferPool::Get(COMMAND_BUFFER_TAG);
  for (const auto& water : ShallowWater::visibles()) {
    auto* w = water.Get();
    auto* renderer = w ? w->GetComponent<MeshRenderer>() : nullptr;
    // A water object without a renderer, or whose renderer has no material,
    // has nothing to draw.
    if (!renderer || !renderer->sharedMaterial) continue;
    cmd->DrawRenderer(Handle<MeshRenderer>(renderer), renderer->sharedMaterial, 0, 0);
  }
  context.ExecuteCommandBuffer(*cmd);
  CommandBufferPool::Release(cmd);
}
