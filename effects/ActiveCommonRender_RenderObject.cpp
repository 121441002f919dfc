#include "effects/ActiveCommonRender_RenderObject.h"

#include "effects/Common_RenderFeature.h"
#include "effects/EffectCamera.h"
#include "effects/EffectTemplateFields.h"

void ActiveCommonRender_RenderObject::Awake() { EffectCamera::Require(*this); }

void ActiveCommonRender_RenderObject::OnEnable() {
  myCamera.Find(*this);
  UpdatePass();
}

void ActiveCommonRender_RenderObject::OnDisable() {
  if (myCamera) Common_RenderFeature::AddCamera_RenderObject(myCamera, _pass, false);
}

void ActiveCommonRender_RenderObject::UpdatePass() {
  if (_pass && myCamera) Common_RenderFeature::AddCamera_RenderObject(myCamera, _pass, false);
  _pass = Common_RenderFeature::BuildRenderObjectsPass(renderSetting);
  if (myCamera) Common_RenderFeature::AddCamera_RenderObject(myCamera, _pass, true);
}

void ActiveCommonRender_RenderObject::SetPassNames(std::vector<std::string> passNames) {
  renderSetting.filterSettings.PassNames = std::move(passNames);
  UpdatePass();
}

void ActiveCommonRender_RenderObject::SetOverrideMaterial(std::shared_ptr<Platform::Material> material) {
  renderSetting.overrideMaterial = std::move(material);
  UpdatePass();
}

void ActiveCommonRender_RenderObject::SetLayMask(const std::vector<std::string>& layerNames) {
  std::int32_t mask = 0;
  for (const auto& n : layerNames)
    if (int layer = Platform::LayerMask::NameToLayer(n); layer >= 0) mask |= static_cast<std::int32_t>(1u << (layer & 31));
  renderSetting.filterSettings.LayerMask = mask;
  UpdatePass();
}

void ActiveCommonRender_RenderObject::Deserialize(const nlohmann::json& f, Platform::TemplateContext& ctx) {
  EffectTemplateFields::ReadRenderObjectsSettings(f, "renderSetting", renderSetting, ctx);
}
