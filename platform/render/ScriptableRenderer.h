#pragma once
// The renderer of one camera: features add passes for the camera, the
// renderer adds its own opaque and transparent steps, sorts the passes by
// event (stably) and runs their per-camera calls. Enqueuing and sorting
// allocate nothing once the pass list has grown to its size.
#include <memory>
#include <vector>

#include "platform/render/RenderPass.h"

namespace Platform {

class ScriptableRenderer;
class ScriptableRenderContext;

class ScriptableRendererFeature {
 public:
  virtual ~ScriptableRendererFeature() = default;
  virtual void Create() = 0;
  virtual void AddRenderPasses(ScriptableRenderer& renderer, RenderingData& data) = 0;
};

class ScriptableRenderer {
 public:
  ScriptableRenderer();
  ~ScriptableRenderer();

  // Takes the feature and calls its Create.
  void AddFeature(std::shared_ptr<ScriptableRendererFeature> feature);
  const std::vector<std::shared_ptr<ScriptableRendererFeature>>& features() const { return features_; }

  void EnqueuePass(ScriptableRenderPass* pass) { active_.push_back(pass); }
  const std::vector<ScriptableRenderPass*>& activePasses() const { return active_; }
  void ClearPasses() { active_.clear(); }

  // The colour target of the camera being rendered.
  RenderTargetIdentifier cameraColorTarget() const { return colorTarget_; }

  // Collects, sorts and runs the passes of one camera.
  void RenderCamera(ScriptableRenderContext& context, RenderingData& data);

 private:
  class DrawObjectsPass;
  void SortPasses();
  std::vector<std::shared_ptr<ScriptableRendererFeature>> features_;
  std::vector<ScriptableRenderPass*> active_;
  RenderTargetIdentifier colorTarget_;
  std::unique_ptr<DrawObjectsPass> opaque_, transparent_;
};

}  // namespace Platform
