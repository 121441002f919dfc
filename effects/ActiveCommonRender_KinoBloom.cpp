#include "effects/ActiveCommonRender_KinoBloom.h"

#include "effects/Common_RenderFeature.h"

void ActiveCommonRender_KinoBloom::Register(Platform::Handle<Platform::Camera> camera) {
  Common_RenderFeature::AddCamera_KinoBloom(camera, setting);
}

void ActiveCommonRender_KinoBloom::Unregister(Platform::Handle<Platform::Camera> camera) { Common_RenderFeature::RemoveCamera_KinoBloom(camera); }
