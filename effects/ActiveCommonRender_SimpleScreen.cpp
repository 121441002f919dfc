#include "effects/ActiveCommonRender_SimpleScreen.h"

#include "effects/EffectTemplateFields.h"

void ActiveCommonRender_SimpleScreen::RenderAction(Platform::CommandBuffer& cmd, Platform::RenderingData& data,
                                                   ScreenEffect_RenderPass& pass) {
  auto temp = pass.tempRT.Identifier();
  cmd.GetTemporaryRT(pass.tempRT.id(), data.cameraData.cameraTargetDescriptor);
  cmd.Blit(pass.rtSource, temp);
  for (const auto& mat : mats) {
    if (!mat) continue;
    cmd.Blit(temp, pass.rtSource, mat, -1);
    cmd.Blit(pass.rtSource, temp);
  }
}

void ActiveCommonRender_SimpleScreen::Deserialize(const nlohmann::json& f, Platform::TemplateContext& ctx) {
  ActiveCommonRender_ScreenEffect::Deserialize(f, ctx);
  EffectTemplateFields::ReadMaterials(f, "mats", mats, ctx);
}
