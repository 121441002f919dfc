/*
 * Runs one camera's frame as a list of passes: RenderCamera asks each feature for its passes, adds
 * the two built-in draw steps, sorts the list and then calls the passes in phases. Camera setup
 * runs for the whole list before the first pass is configured, Configure and Execute then
 * alternate pass by pass, and cleanup comes last. The list holds plain pointers, so an enqueued
 * pass must stay alive until RenderCamera returns.
 */
#include "platform/render/ScriptableRenderer.h"

#include "platform/render/DrawingSettings.h"
#include "platform/render/RenderContext.h"

namespace Platform {

// The renderer's own steps: the scene's opaque objects right after the
// passes of BeforeRenderingOpaques, the transparent ones after those of
// BeforeRenderingTransparents.
class ScriptableRenderer::DrawObjectsPass : public ScriptableRenderPass {
 public:
  DrawObjectsPass(const char* tag, RenderQueueType queue, int event) : tag_(tag), queue_(queue) { renderPassEvent = event; }
  void Execute(ScriptableRenderContext& context, RenderingData& data) override {
    auto* cam = data.cameraData.camera.Get();
    std::int32_t mask = cam ? cam->cullingMask() : 0;
    // The settings are rebuilt only when the mask changes, and as a new object, so a holder of the
    // earlier pointer still sees the old mask. Without a live camera the mask is 0.
    if (!settings_ || settings_->layerMask != mask) {
      auto s = std::make_shared<DrawingSettings>();
      s->tag = tag_;
      s->queue = queue_;
      s->layerMask = mask;
      settings_ = std::move(s);
    }
    auto* cmd = CommandBufferPool::Get(tag_);
    cmd->DrawRenderers(settings_);
    context.ExecuteCommandBuffer(*cmd);
    CommandBufferPool::Release(cmd);
  }

 private:
  std::string tag_;
  RenderQueueType queue_;
  std::shared_ptr<const DrawingSettings> settings_;
};

ScriptableRenderer::ScriptableRenderer()
    : opaque_(std::make_unique<DrawObjectsPass>("DrawOpaqueObjects", RenderQueueType::Opaque,
                                                RenderPassEvent::BeforeRenderingOpaques)),
      transparent_(std::make_unique<DrawObjectsPass>("DrawTransparentObjects", RenderQueueType::Transparent,
                                                     RenderPassEvent::BeforeRenderingTransparents)) {}
// Defined here because unique_ptr needs the complete DrawObjectsPass to delete it.
ScriptableRenderer::~ScriptableRenderer() = default;

void ScriptableRenderer::AddFeature(std::shared_ptr<ScriptableRendererFeature> feature) {
  if (!feature) return;
  feature->Create();
  features_.push_back(std::move(feature));
}

void ScriptableRenderer::SortPasses() {
  // Insertion sort: stable and allocation-free; a built-in step goes after
  // the passes of its own event.
  auto key = [this](const ScriptableRenderPass* p) {
    // Doubling leaves a free odd slot after each event: for event 10 a feature's pass gets 20, a
    // built-in step 21, and a pass of event 11 gets 22.
    return p->renderPassEvent * 2 + ((p == opaque_.get() || p == transparent_.get()) ? 1 : 0);
  };
  for (std::size_t i = 1; i < active_.size(); ++i) {
    auto* p = active_[i];
    int k = key(p);
    std::size_t j = i;
    for (; j > 0 && key(active_[j - 1]) > k; --j) active_[j] = active_[j - 1];
    active_[j] = p;
  }
}

void ScriptableRenderer::RenderCamera(ScriptableRenderContext& context, RenderingData& data) {
  auto base = data.cameraData.baseCamera ? data.cameraData.baseCamera : data.cameraData.camera;
  colorTarget_ = RenderTargetIdentifier::CameraTarget(base.id());
  data.cameraData.renderer = this;
  // Passes enqueued before this call are dropped; features add theirs anew for each camera.
  active_.clear();
  for (auto& f : features_) f->AddRenderPasses(*this, data);
  active_.push_back(opaque_.get());
  active_.push_back(transparent_.get());
  SortPasses();

  auto* cmd = CommandBufferPool::Get("Camera Setup");
  for (auto* p : active_) p->OnCameraSetup(*cmd, data);
  context.ExecuteCommandBuffer(*cmd);
  for (auto* p : active_) {
    // The setup commands have already been executed, so the buffer is emptied before it is reused
    // for this pass.
    cmd->Clear();
    cmd->SetName("Configure");
    p->ConfigureTarget({});
    p->Configure(*cmd, data.cameraData.cameraTargetDescriptor);
    context.ExecuteCommandBuffer(*cmd);
    p->Execute(context, data);
  }
  cmd->Clear();
  cmd->SetName("Frame Cleanup");
  for (auto* p : active_) p->FrameCleanup(*cmd);
  context.ExecuteCommandBuffer(*cmd);
  CommandBufferPool::Release(cmd);
}

}  // namespace Platform
