#pragma once
// Switches the screen grab on for the camera on its object while enabled;
// with isRenderObject also a render-objects pass built from renderSetting.
// What it registers is read when it is enabled.
#include "effects/EffectCamera.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderObjects.h"

class ActiveCommonRender_GrabScreen : public EffectCamera::Switch {
 public:
  SORVA_COMPONENT(ActiveCommonRender_GrabScreen)
  ActiveCommonRender_GrabScreen() = default;
  ActiveCommonRender_GrabScreen(const ActiveCommonRender_GrabScreen&) = default;

  int grabPassEvent = Platform::RenderPassEvent::AfterRenderingTransparents;
  Platform::RenderObjectsSettings renderSetting;
  bool isRenderObject = false;
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;

 protected:
  void Register(Platform::Handle<Platform::Camera> camera) override;
  void Unregister(Platform::Handle<Platform::Camera> camera) override;
};
