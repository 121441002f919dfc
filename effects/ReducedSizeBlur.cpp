/*
 * Records the blur as a chain of blits between the pass's two temporaries, starting and ending at
 * the camera image; executing the buffer is left to the caller.
 */
#include "effects/ReducedSizeBlur.h"

#include "effects/EffectAssets.h"

namespace ReducedSizeBlur {

void Record(Platform::CommandBuffer& cmd, Platform::RenderingData& data, ScreenEffect_RenderPass& pass,
            std::shared_ptr<Platform::Material>& blurMat, float blurRadius, int downSample, const int& iteration) {
  if (!blurMat) blurMat = EffectAssets::LoadMaterial("mat_screenBlur.mat");
  if (!blurMat) return;
  blurMat->SetFloat("_BlurRadius", blurRadius);
  const auto& desc = data.cameraData.cameraTargetDescriptor;
  // The mask keeps the shift count within 0 to 31, where the shift is defined; downSample 1 turns
  // 1920x1080 into 960x540.
  int w = desc.width >> (downSample & 31), h = desc.height >> (downSample & 31);
  if (w < 1 || h < 1) return;  // nothing left to blur at this reduction
  auto temp = pass.tempRT.Identifier(), temp2 = pass.tempRT2.Identifier();
  cmd.GetTemporaryRT(pass.tempRT.id(), w, h, 0);
  cmd.GetTemporaryRT(pass.tempRT2.id(), w, h, 0);
  cmd.Blit(pass.rtSource, temp);
  for (int i = 0; i < iteration; ++i) {  // read again each round
    // Each round ends back in temp, so the closing copy reads the right image for any round count,
    // even zero.
    cmd.Blit(temp, temp2, blurMat, 0);
    cmd.Blit(temp2, temp, blurMat, 1);
  }
  cmd.Blit(temp, pass.rtSource);
}

}  // namespace ReducedSizeBlur
