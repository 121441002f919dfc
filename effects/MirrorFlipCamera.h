#pragma once
// Mirrors its camera's image horizontally while the right-to-left display
// flag (GlobalBridge::Lua_ArabDisplay) and flipHorizontal are on: the
// projection is rebuilt every frame as the computed projection x scale
// (-1, 1, 1), and culling is inverted while the camera renders. The first
// frame after the flag turns off restores the camera once; disabling a
// mirrored camera restores it at once (automatic matrices, no inversion).
//
// InstallUIHooks wires the toolkit to it: every UI camera gets one when the
// build configuration supports Arabic, and labels mirror their glyphs back
// while the flag is on.
#include <glm/mat4x4.hpp>

#include "platform/render/Camera.h"
#include "platform/render/RenderContext.h"

class MirrorFlipCamera : public Platform::MonoBehaviour {
 public:
  SORVA_COMPONENT(MirrorFlipCamera)
  MirrorFlipCamera() = default;
  MirrorFlipCamera(const MirrorFlipCamera& o) : MonoBehaviour(o), flipHorizontal(o.flipHorizontal) {}

  bool flipHorizontal = true;
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;

  void BeforeRendering(Platform::ScriptableRenderContext& context, Platform::Camera& camera);
  void AfterRendering(Platform::ScriptableRenderContext& context, Platform::Camera& camera);

  static void InstallUIHooks();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  static const glm::mat4 _FLIPPED;
  static const glm::mat4 _NORMAL;
  static void SetFlip(Platform::Camera& camera, bool flip);
  bool _realFlip() const;
  void PreCull();

  bool _lastPreCullFlipped = false;
  Platform::Handle<Platform::Camera> _camera;
  int beginToken_ = 0, endToken_ = 0;
};
