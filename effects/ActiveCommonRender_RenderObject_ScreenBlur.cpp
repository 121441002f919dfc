#include "effects/ActiveCommonRender_RenderObject_ScreenBlur.h"

using Platform::ShaderPropertyType;

void ActiveCommonRender_RenderObject_ScreenBlur::ApplyBlur() {
  auto& mat = renderSetting.overrideMaterial;
  if (!mat) return;
  if (mat->HasProperty("_BlurFactor", ShaderPropertyType::Float)) mat->SetFloat("_BlurFactor", _blurFactor);
  if (mat->HasProperty("_BlurCenter", ShaderPropertyType::Vector)) mat->SetVector("_BlurCenter", _blurCenter);
}
