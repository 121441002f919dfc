#include "effects/ActiveCommonRender_SimpleScreen.h"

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
