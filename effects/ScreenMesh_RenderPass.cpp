/*
 * Draws one material over the target with a single shared triangle, asking the derived pass for
 * the material until it has one.
 */
#include "effects/ScreenMesh_RenderPass.h"

#include "platform/render/RenderContext.h"

using namespace Platform;

const std::shared_ptr<Mesh>& ScreenMesh_RenderPass::fullscreenTriangle() {
  static const std::shared_ptr<Mesh> mesh = [] {
    auto m = std::make_shared<Mesh>();
    m->SetName("Full Screen Triangle");
    // The long edge runs along x + y = 2 and so passes exactly through the corner (1, 1).
    m->SetVertices({{-1.0f, -1.0f, 0.0f}, {-1.0f, 3.0f, 0.0f}, {3.0f, -1.0f, 0.0f}});
    m->SetTriangles({0, 1, 2}, 0);
    m->UploadMeshData(false);
    return m;
  }();
  return mesh;
}

void ScreenMesh_RenderPass::Execute(ScriptableRenderContext& context, RenderingData& data) {
  if (!material) LoadMaterial();
  if (!material) return;  // asked again next frame
  auto* cmd = CommandBufferPool::Get(m_ProfilerTag);
  {
    ProfilingScope scope(*cmd, m_ProfilingSampler);
    context.ExecuteCommandBuffer(*cmd);
    // Cleared after submission, or the final submission would run the same commands twice.
    cmd->Clear();
    // Identity matrices let the vertices count as clip-space positions; the camera's own are put
    // back after the draw for whatever renders next.
    cmd->SetViewProjectionMatrices(glm::mat4(1.0f), glm::mat4(1.0f));
    cmd->DrawMesh(fullscreenTriangle(), glm::mat4(1.0f), material, 0, 0);
    cmd->SetViewProjectionMatrices(data.cameraData.view, data.cameraData.projection);
  }
  context.ExecuteCommandBuffer(*cmd);
  CommandBufferPool::Release(cmd);
}
