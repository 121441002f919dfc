#include "effects/ActiveCommon_DepthOfField.h"

#include <glm/geometric.hpp>

#include "effects/EffectAssets.h"
#include "platform/ui/UIFields.h"

using namespace Platform;

float ActiveCommon_DepthOfField::FocusDistance() const {
  auto* target = focusTransform.Get();
  if (!target) return focalDistance;
  auto* own = Transform::Of(gameObject());
  glm::vec3 from = own ? own->position() : glm::vec3(0.0f);
  return glm::distance(from, target->position());
}

void ActiveCommon_DepthOfField::RenderAction(CommandBuffer& cmd, RenderingData& data, ScreenEffect_RenderPass& pass) {
  if (!depthMat) {
    blurMat = EffectAssets::LoadMaterial("mat_screenBlur.mat");
    depthMat = EffectAssets::LoadMaterial("mat_depthField.mat");
  }
  if (!blurMat || !depthMat) {
    depthMat.reset();  // ask for both again next frame
    return;
  }
  ShaderGlobals::SetFloat("_DepthFar", FocusDistance());
  ShaderGlobals::SetFloat("_DepthAperture", aperture);
  const auto& desc = data.cameraData.cameraTargetDescriptor;
  int w = desc.width / 2, h = desc.height / 2;
  if (w < 1 || h < 1) return;  // a one-pixel image has no half size
  auto temp = pass.tempRT.Identifier(), temp2 = pass.tempRT2.Identifier();
  cmd.GetTemporaryRT(pass.tempRT.id(), w, h, 0);
  cmd.GetTemporaryRT(pass.tempRT2.id(), w, h, 0);
  blurMat->SetFloat("_Offset", blurSize);
  cmd.Blit(pass.rtSource, temp);
  cmd.Blit(temp, temp2, blurMat, 0);
  cmd.Blit(temp2, temp, blurMat, 1);
  cmd.SetGlobalTexture(ShaderProperty::ToID("_BlurTex"), temp2);
  cmd.Blit(pass.rtSource, temp);
  cmd.Blit(temp, pass.rtSource, depthMat, -1);
}

void ActiveCommon_DepthOfField::Deserialize(const nlohmann::json& f, Platform::TemplateContext& ctx) {
  using namespace Platform::UIFields;
  ActiveCommonRender_ScreenEffect::Deserialize(f, ctx);
  Read(f, "interator", interator);
  Read(f, "blurSize", blurSize);
  Read(f, "focalDistance", focalDistance);
  Read(f, "aperture", aperture);
  ReadRef(f, "focusTransform", focusTransform, ctx);
}
