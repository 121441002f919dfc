#pragma once
// Base of the screen effects: while enabled, the camera on its object runs
// this component's RenderAction in the screen-effect pass at passEvent
// (read when it is enabled). OnAddCamera runs after registering,
// OnRemoveCamera after unregistering.
#include "effects/EffectCamera.h"
#include "effects/ScreenEffect_RenderPass.h"
#include "platform/render/Camera.h"

class ActiveCommonRender_ScreenEffect : public EffectCamera::Switch {
 public:
  int passEvent = Platform::RenderPassEvent::AfterRenderingOpaques;
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;

  virtual void RenderAction(Platform::CommandBuffer& cmd, Platform::RenderingData& data, ScreenEffect_RenderPass& pass) = 0;

 protected:
  ActiveCommonRender_ScreenEffect() = default;
  ActiveCommonRender_ScreenEffect(const ActiveCommonRender_ScreenEffect&) = default;

  void Register(Platform::Handle<Platform::Camera> camera) override;
  virtual void OnAddCamera() {}
  void Unregister(Platform::Handle<Platform::Camera> camera) override;
  virtual void OnRemoveCamera() {}
};
