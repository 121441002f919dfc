/*
 * Follows the begin and end events of camera rendering and acts on its own camera only. At the
 * begin event PreCull brings the projection up to date and culling is set to match; the end event
 * clears the inversion. _lastPreCullFlipped remembers between frames that the camera is mirrored,
 * so that PreCull or OnDisable knows there is something to restore.
 */
#include "effects/MirrorFlipCamera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "base/RuntimeData.h"
#include "bridge/GlobalBridge.h"
#include "platform/render/GL.h"
#include "platform/render/RenderPipeline.h"
#include "platform/ui/UIHooks.h"
#include "platform/ui/UIWidget.h"
#include "platform/ui/UIFields.h"

using namespace Platform;

// Multiplied on the right of the projection, this negates x in view space: (2, 3, -5) becomes (-2,
// 3, -5).
const glm::mat4 MirrorFlipCamera::_FLIPPED = glm::scale(glm::mat4(1.0f), glm::vec3(-1.0f, 1.0f, 1.0f));
const glm::mat4 MirrorFlipCamera::_NORMAL = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, 1.0f));

bool MirrorFlipCamera::_realFlip() const { return SorvaHot::GlobalBridge::Lua_ArabDisplay() && flipHorizontal; }

// The resets must come first. Multiplying last frame's mirrored matrix again would cancel the
// mirror, as two flips give the identity. With flip false the camera still ends up with an
// explicitly set projection.
void MirrorFlipCamera::SetFlip(Camera& camera, bool flip) {
  camera.ResetWorldToCameraMatrix();
  camera.ResetProjectionMatrix();
  camera.SetProjectionMatrix(camera.projectionMatrix() * (flip ? _FLIPPED : _NORMAL));
}

void MirrorFlipCamera::Awake() { _camera = Handle<Camera>(GetComponent<Camera>()); }

void MirrorFlipCamera::OnEnable() {
  Handle<MirrorFlipCamera> self(this);
  // Captures a handle instead of this, so a call that arrives after the component is gone does
  // nothing.
  beginToken_ = RenderPipelineManager::SubscribeBeginCameraRendering([self](ScriptableRenderContext& ctx, Camera& cam) {
    if (auto* m = self.Get()) m->BeforeRendering(ctx, cam);
  });
  endToken_ = RenderPipelineManager::SubscribeEndCameraRendering([self](ScriptableRenderContext& ctx, Camera& cam) {
    if (auto* m = self.Get()) m->AfterRendering(ctx, cam);
  });
}

void MirrorFlipCamera::OnDisable() {
  RenderPipelineManager::Unsubscribe(beginToken_);
  RenderPipelineManager::Unsubscribe(endToken_);
  beginToken_ = endToken_ = 0;
  // A camera left mirrored would stay mirrored with nobody to restore it:
  // back to the computed matrices, and no inverted culling.
  if (_lastPreCullFlipped) {
    if (auto* cam = _camera.Get()) {
      cam->ResetWorldToCameraMatrix();
      cam->ResetProjectionMatrix();
    }
    _lastPreCullFlipped = false;
    // Needed here because AfterRendering is already unsubscribed and can't clear it, for instance
    // when the component is disabled while its camera renders.
    GL::SetInvertCulling(false);
  }
}

void MirrorFlipCamera::PreCull() {
  auto* cam = _camera.Get();
  if (!cam) return;
  if (_realFlip()) {
    SetFlip(*cam, true);
    _lastPreCullFlipped = true;
  } else if (_lastPreCullFlipped) {
    // Runs once after mirroring ends; later frames leave the camera's matrices alone.
    SetFlip(*cam, false);
    _lastPreCullFlipped = false;
  }
}

void MirrorFlipCamera::BeforeRendering(ScriptableRenderContext&, Camera& camera) {
  if (Handle<Camera>(&camera) != _camera) return;
  PreCull();
  // Mirroring reverses the winding of triangles, so without this the front faces would be culled.
  GL::SetInvertCulling(_realFlip());
}

void MirrorFlipCamera::AfterRendering(ScriptableRenderContext&, Camera& camera) {
  if (Handle<Camera>(&camera) != _camera) return;
  // The switch is global and would otherwise carry over to the next camera.
  GL::SetInvertCulling(false);
}

void MirrorFlipCamera::InstallUIHooks() {
  UIHooks::SetCameraWake([](UICamera& uiCamera) {
    auto* go = uiCamera.gameObject();
    // The GetComponent test prevents a second mirror on an object that already has one.
    if (go && SorvaBuild::RuntimeData::SupportArab() && !go->GetComponent<MirrorFlipCamera>())
      go->AddComponent<MirrorFlipCamera>();
  });
  UIHooks::SetMirrorQuery([] { return SorvaHot::GlobalBridge::Lua_ArabDisplay(); });
}

void MirrorFlipCamera::Deserialize(const nlohmann::json& f, TemplateContext&) {
  UIFields::Read(f, "flipHorizontal", flipHorizontal);
}
