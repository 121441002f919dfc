#pragma once
// Switches the water refraction mask on for the camera on its object while
// enabled; the setting is copied when it is enabled.
#include "effects/WaterRefractionMask_RenderPass.h"
#include "effects/EffectCamera.h"
#include "platform/render/Camera.h"

class ActiveCommonRender_WaterRefractionMask : public EffectCamera::Switch {
 public:
  SORVA_COMPONENT(ActiveCommonRender_WaterRefractionMask)
  ActiveCommonRender_WaterRefractionMask() = default;
  ActiveCommonRender_WaterRefractionMask(const ActiveCommonRender_WaterRefractionMask&) = default;

  WaterRefractionMask_RenderPass::Setting setting;
  // Template field "passEvent".
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;

 protected:
  void Register(Platform::Handle<Platform::Camera> camera) override;
  void Unregister(Platform::Handle<Platform::Camera> camera) override;
};
