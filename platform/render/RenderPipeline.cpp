/*
 * Selects the base cameras, sorts them by depth and renders each one followed by its overlay
 * stack, with events raised around every camera. Handlers for both events share one process-wide
 * list and are told apart by a flag. Handlers may switch cameras off, so a camera is tested again
 * right before it is drawn.
 */
#include "platform/render/RenderPipeline.h"

#include <algorithm>

#include "platform/render/GL.h"

namespace Platform {

namespace {
struct Subscriber {
  int token;
  bool begin;
  RenderPipelineManager::CameraEvent handler;
};
// Built on first use, so subscribing also works during static initialisation.
std::vector<Subscriber>& Subs() {
  static std::vector<Subscriber> s;
  return s;
}
int g_nextToken = 1;

int Subscribe(bool begin, RenderPipelineManager::CameraEvent h) {
  int t = g_nextToken++;
  Subs().push_back({t, begin, std::move(h)});
  return t;
}

void Raise(bool begin, ScriptableRenderContext& ctx, Camera& cam) {
  // Walk a copy of the tokens so that handlers may change the list.
  std::vector<int> tokens;
  for (auto& s : Subs())
    if (s.begin == begin) tokens.push_back(s.token);
  for (int t : tokens) {
    auto& subs = Subs();
    auto it = std::find_if(subs.begin(), subs.end(), [t](auto& s) { return s.token == t; });
    // A handler removed earlier in this same raise is not called. One added during it has no entry
    // in tokens and waits for the next raise.
    if (it == subs.end()) continue;
    // Called through a copy, since a handler that changes the list can move or destroy the stored
    // one.
    auto handler = it->handler;
    handler(ctx, cam);
  }
}

bool Renders(const Camera* c) { return c && c->isActiveAndEnabled(); }
}  // namespace

int RenderPipelineManager::SubscribeBeginCameraRendering(CameraEvent h) { return Subscribe(true, std::move(h)); }
int RenderPipelineManager::SubscribeEndCameraRendering(CameraEvent h) { return Subscribe(false, std::move(h)); }
void RenderPipelineManager::Unsubscribe(int token) {
  auto& s = Subs();
  s.erase(std::remove_if(s.begin(), s.end(), [token](auto& x) { return x.token == token; }), s.end());
}
int RenderPipelineManager::SubscriberCount() { return static_cast<int>(Subs().size()); }
void RenderPipelineManager::RaiseBeginCameraRendering(ScriptableRenderContext& ctx, Camera& cam) { Raise(true, ctx, cam); }
void RenderPipelineManager::RaiseEndCameraRendering(ScriptableRenderContext& ctx, Camera& cam) { Raise(false, ctx, cam); }

void RenderPipeline::Render(ScriptableRenderContext& context, const std::vector<Handle<Camera>>& cameras) {
  std::vector<Handle<Camera>> bases;
  for (auto& h : cameras)
    if (auto* c = h.Get(); Renders(c) && c->renderType() == CameraRenderType::Base) bases.push_back(h);
  // Stable, so cameras of equal depth keep the order in which they were given.
  std::stable_sort(bases.begin(), bases.end(), [](auto& a, auto& b) { return a->depth() < b->depth(); });
  for (auto& h : bases) {
    auto* base = h.Get();
    if (!Renders(base)) continue;  // an earlier camera's handler may have switched it off
    RenderOne(context, *base, *base);
    auto stack = base->cameraStack();  // keep it alive while handlers change it
    // An index and a size read afresh on each turn stay valid when a handler grows or shrinks the
    // stack.
    for (std::size_t i = 0; i < stack->size(); ++i) {
      auto* overlay = (*stack)[i].Get();
      if (Renders(overlay) && overlay->renderType() == CameraRenderType::Overlay) RenderOne(context, *overlay, *base);
    }
  }
}

void RenderPipeline::RenderOne(ScriptableRenderContext& context, Camera& cam, Camera& base) {
  // Raised before the matrices are read, so a handler can still move the camera. It also precedes
  // BeginCamera, so commands a handler executes here are recorded with camera 0.
  RenderPipelineManager::RaiseBeginCameraRendering(context, cam);
  RenderingData data;
  data.cameraData.camera = Handle<Camera>(&cam);
  data.cameraData.baseCamera = Handle<Camera>(&base);
  // Overlays take the base camera's size too. The lower bound of 1 turns a 0x0 target into 1x1.
  data.cameraData.cameraTargetDescriptor = {std::max(base.pixelWidth(), 1), std::max(base.pixelHeight(), 1), 24, 1};
  data.cameraData.view = cam.worldToCameraMatrix();
  data.cameraData.projection = GL::GetGPUProjectionMatrix(cam.projectionMatrix(), false);
  context.BeginCamera(data);
  renderer_.RenderCamera(context, data);
  context.EndCamera();
  RenderPipelineManager::RaiseEndCameraRendering(context, cam);
}

}  // namespace Platform
