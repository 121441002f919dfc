#include "effects/ActiveCommonRender_GrabScreen.h"

#include "effects/Common_RenderFeature.h"
#include "effects/EffectTemplateFields.h"
#include "platform/ui/UIFields.h"

void ActiveCommonRender_GrabScreen::Register(Platform::Handle<Platform::Camera> camera) {
  Common_RenderFeature::AddCamera_GrabScreen(camera, grabPassEvent, isRenderObject ? &renderSetting : nullptr);
}

void ActiveCommonRender_GrabScreen::Unregister(Platform::Handle<Platform::Camera> camera) { Common_RenderFeature::RemoveCamera_GrabScreen(camera); }

void ActiveCommonRender_GrabScreen::Deserialize(const nlohmann::json& f, Platform::TemplateContext& ctx) {
  Platform::UIFields::Read(f, "grabPassEvent", grabPassEvent);
  EffectTemplateFields::ReadRenderObjectsSettings(f, "renderSetting", renderSetting, ctx);
  Platform::UIFields::Read(f, "isRenderObject", isRenderObject);
}
