#include "effects/ActiveCommonRender_KinoBloom.h"

#include "effects/Common_RenderFeature.h"
#include "platform/ui/UIFields.h"

void ActiveCommonRender_KinoBloom::Register(Platform::Handle<Platform::Camera> camera) {
  Common_RenderFeature::AddCamera_KinoBloom(camera, setting);
}

void ActiveCommonRender_KinoBloom::Unregister(Platform::Handle<Platform::Camera> camera) { Common_RenderFeature::RemoveCamera_KinoBloom(camera); }

void ActiveCommonRender_KinoBloom::Deserialize(const nlohmann::json& f, Platform::TemplateContext&) {
  using Platform::UIFields::Read;
  auto& s = *setting;
  Read(f, "rpEvent", s.rpEvent);
  Read(f, "_threshold", s._threshold);
  Read(f, "_softKnee", s._softKnee);
  Read(f, "_radius", s._radius);
  Read(f, "_intensity", s._intensity);
  Read(f, "_highQuality", s._highQuality);
  Read(f, "_antiFlicker", s._antiFlicker);
  Read(f, "_imageScale", s._imageScale);
  Read(f, "_iterations", s._iterations);
  Read(f, "_needCleanAlpha", s._needCleanAlpha);
}
