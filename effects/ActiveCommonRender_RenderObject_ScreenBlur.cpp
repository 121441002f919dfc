#include "effects/ActiveCommonRender_RenderObject_ScreenBlur.h"

#include "effects/EffectTemplateFields.h"
#include "platform/ui/UIFields.h"

using Platform::ShaderPropertyType;

void ActiveCommonRender_RenderObject_ScreenBlur::ApplyBlur() {
  auto& mat = renderSetting.overrideMaterial;
  if (!mat) return;
  if (mat->HasProperty("_BlurFactor", ShaderPropertyType::Float)) mat->SetFloat("_BlurFactor", _blurFactor);
  if (mat->HasProperty("_BlurCenter", ShaderPropertyType::Vector)) mat->SetVector("_BlurCenter", _blurCenter);
}

void ActiveCommonRender_RenderObject_ScreenBlur::Deserialize(const nlohmann::json& f, Platform::TemplateContext& ctx) {
  ActiveCommonRender_RenderObject::Deserialize(f, ctx);
  Platform::UIFields::Read(f, "_blurFactor", _blurFactor);
  EffectTemplateFields::ReadVector4(f, "_blurCenter", _blurCenter, ctx);
}
