#include "effects/ActiveCommonRender_WaterRefractionMask.h"

#include "effects/Common_RenderFeature.h"

void ActiveCommonRender_WaterRefractionMask::Register(Platform::Handle<Platform::Camera> camera) {
  Common_RenderFeature::AddCamera_WaterRefractionMask(camera, setting);
}

void ActiveCommonRender_WaterRefractionMask::Unregister(Platform::Handle<Platform::Camera> camera) { Common_RenderFeature::RemoveCamera_WaterRefractionMask(camera); }
