#pragma once
// A chain of full-screen materials: each one reads the result of the one
// before it, and the last one's output stays in the camera image.
#include <memory>
#include <vector>

#include "effects/ActiveCommonRender_ScreenEffect.h"

class ActiveCommonRender_SimpleScreen : public ActiveCommonRender_ScreenEffect {
 public:
  SORVA_COMPONENT(ActiveCommonRender_SimpleScreen)
  ActiveCommonRender_SimpleScreen() = default;
  ActiveCommonRender_SimpleScreen(const ActiveCommonRender_SimpleScreen&) = default;

  // Applied in order; an empty slot is skipped.
  std::vector<std::shared_ptr<Platform::Material>> mats;

  // Template fields "passEvent" and "mats" (material names, null for an empty slot).
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;
  void RenderAction(Platform::CommandBuffer& cmd, Platform::RenderingData& data, ScreenEffect_RenderPass& pass) override;
};
