/*
 * Keeps the set of enabled waters and feeds camera matrices to their materials. Enabling
 * subscribes to the camera event and joins the set; disabling undoes both, so the two must stay
 * paired through token_.
 */
#include "effects/ShallowWater.h"

#include <algorithm>

#include "platform/engine/Template.h"
#include "platform/render/GL.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderPipeline.h"

using namespace Platform;

namespace {
// A function-local static is built on first use, so it does not depend on the initialization order
// of other source files.
std::vector<Handle<ShallowWater>>& Set() {
  static std::vector<Handle<ShallowWater>> s;
  return s;
}
const int kMatrixVP = ShaderProperty::ToID("MatrixVP");
const int kMatrixInvVP = ShaderProperty::ToID("MatrixInvVP");
const bool g_registered = (ComponentRegistry::Register<ShallowWater>("ShallowWater"), true);
}  // namespace

ShallowWater::~ShallowWater() = default;

const std::vector<Handle<ShallowWater>>& ShallowWater::visibles() { return Set(); }

void ShallowWater::OnEnable() {
  Handle<ShallowWater> self(this);
  // The callback holds a handle, not a raw this, and does nothing once the handle no longer
  // resolves.
  token_ = RenderPipelineManager::SubscribeBeginCameraRendering([self](ScriptableRenderContext& ctx, Camera& cam) {
    if (auto* w = self.Get()) w->OnBeginCameraRendering(ctx, cam);
  });
  auto& s = Set();
  if (std::find(s.begin(), s.end(), self) == s.end()) s.push_back(self);
}

void ShallowWater::OnDisable() {
  RenderPipelineManager::Unsubscribe(token_);
  token_ = 0;
  auto& s = Set();
  // std::remove keeps the remaining waters in their order, which is also the drawing order.
  s.erase(std::remove(s.begin(), s.end(), Handle<ShallowWater>(this)), s.end());
}

void ShallowWater::OnBeginCameraRendering(ScriptableRenderContext&, Camera& camera) {
  auto* renderer = GetComponent<MeshRenderer>();
  if (!renderer || !renderer->sharedMaterial) return;  // nothing to hand the matrices to
  glm::mat4 v = camera.worldToCameraMatrix();
  glm::mat4 p = GL::GetGPUProjectionMatrix(camera.projectionMatrix(), false);
  glm::mat4 vp = p * v;
  // Waters sharing a material overwrite each other with equal values; with several cameras the
  // latest one's matrices stay.
  renderer->sharedMaterial->SetMatrix(kMatrixVP, vp);
  renderer->sharedMaterial->SetMatrix(kMatrixInvVP, glm::inverse(vp));
}
