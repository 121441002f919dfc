#pragma once
// Blurs the whole camera image at a reduced size.
#include "effects/ActiveCommonRender_ScreenEffect.h"

class ActiveCommon_BlurScreen : public ActiveCommonRender_ScreenEffect {
 public:
  SORVA_COMPONENT(ActiveCommon_BlurScreen)
  ActiveCommon_BlurScreen() = default;
  ActiveCommon_BlurScreen(const ActiveCommon_BlurScreen&) = default;

  float blurRadius = 1.0f;
  int downSample = 1;
  int iteration = 3;
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;

  void RenderAction(Platform::CommandBuffer& cmd, Platform::RenderingData& data, ScreenEffect_RenderPass& pass) override;

 private:
  std::shared_ptr<Platform::Material> blurMat;
};
