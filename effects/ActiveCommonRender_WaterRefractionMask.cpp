#include "effects/ActiveCommonRender_WaterRefractionMask.h"

#include "effects/Common_RenderFeature.h"
#include "platform/ui/UIFields.h"

void ActiveCommonRender_WaterRefractionMask::Register(Platform::Handle<Platform::Camera> camera) {
  Common_RenderFeature::AddCamera_WaterRefractionMask(camera, setting);
}

void ActiveCommonRender_WaterRefractionMask::Unregister(Platform::Handle<Platform::Camera> camera) { Common_RenderFeature::RemoveCamera_WaterRefractionMask(camera); }

void ActiveCommonRender_WaterRefractionMask::Deserialize(const nlohmann::json& f, Platform::TemplateContext&) {
  Platform::UIFields::Read(f, "passEvent", setting.passEvent);
}
