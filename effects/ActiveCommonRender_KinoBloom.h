#pragma once
// Switches bloom on for the camera on its object while enabled. The feature
// keeps this component's setting object itself, so changes to its fields
// reach the next frame without enabling again.
#include <memory>

#include "effects/KinoBloom_RenderPass.h"
#include "effects/EffectCamera.h"
#include "platform/render/Camera.h"

class ActiveCommonRender_KinoBloom : public EffectCamera::Switch {
 public:
  SORVA_COMPONENT(ActiveCommonRender_KinoBloom)
  ActiveCommonRender_KinoBloom() = default;
  // A copy gets its own setting with the same values.
  ActiveCommonRender_KinoBloom(const ActiveCommonRender_KinoBloom& o)
      : Switch(o), setting(std::make_shared<KinoBloom_RenderPass::Setting>(*o.setting)) {}

  std::shared_ptr<KinoBloom_RenderPass::Setting> setting = std::make_shared<KinoBloom_RenderPass::Setting>();

  // Template fields: the setting's fields by name ("_threshold", "rpEvent", ...).
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;

 protected:
  void Register(Platform::Handle<Platform::Camera> camera) override;
  void Unregister(Platform::Handle<Platform::Camera> camera) override;
};
