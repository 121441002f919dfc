#pragma once
// The render pipeline: renders the enabled base cameras in ascending depth
// (ties in enable order), each followed by the overlay cameras of its stack
// in stack order, which draw into the base camera's target. Around every
// camera it raises the begin- and end-camera-rendering events.
#include <functional>
#include <memory>
#include <vector>

#include "platform/render/Camera.h"
#include "platform/render/RenderContext.h"
#include "platform/render/ScriptableRenderer.h"

namespace Platform {

// Process-wide camera events. Subscribing returns a token for the removal;
// a handler may subscribe or unsubscribe handlers while the event runs
// (changes take effect from the next raise).
class RenderPipelineManager {
 public:
  using CameraEvent = std::function<void(ScriptableRenderContext&, Camera&)>;
  static int SubscribeBeginCameraRendering(CameraEvent handler);
  static int SubscribeEndCameraRendering(CameraEvent handler);
  static void Unsubscribe(int token);
  static int SubscriberCount();

  static void RaiseBeginCameraRendering(ScriptableRenderContext& ctx, Camera& cam);
  static void RaiseEndCameraRendering(ScriptableRenderContext& ctx, Camera& cam);
};

class RenderPipeline {
 public:
  RenderPipeline() = default;
  ScriptableRenderer& renderer() { return renderer_; }

  // Renders the given cameras (base cameras and, through their stacks,
  // overlays); disabled cameras and cameras on inactive objects are skipped.
  void Render(ScriptableRenderContext& context, const std::vector<Handle<Camera>>& cameras);
  // All enabled cameras.
  void Render(ScriptableRenderContext& context) { Render(context, Camera::allCameras()); }

 private:
  void RenderOne(ScriptableRenderContext& context, Camera& cam, Camera& base);
  ScriptableRenderer renderer_;
};

}  // namespace Platform
