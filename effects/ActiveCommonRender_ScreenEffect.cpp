#include "effects/ActiveCommonRender_ScreenEffect.h"

#include "effects/Common_RenderFeature.h"
#include "platform/ui/UIFields.h"

void ActiveCommonRender_ScreenEffect::Register(Platform::Handle<Platform::Camera> camera) {
  Platform::Handle<ActiveCommonRender_ScreenEffect> self(this);
  Common_RenderFeature::AddCamera_ScreenEffect(camera, passEvent, [self](auto& cmd, auto& data, auto& pass) {
    if (auto* s = self.Get()) s->RenderAction(cmd, data, pass);
  });
  OnAddCamera();
}

void ActiveCommonRender_ScreenEffect::Unregister(Platform::Handle<Platform::Camera> camera) {
  Common_RenderFeature::RemoveCamera_ScreenEffect(camera);
  OnRemoveCamera();
}

void ActiveCommonRender_ScreenEffect::Deserialize(const nlohmann::json& f, Platform::TemplateContext&) {
  Platform::UIFields::Read(f, "passEvent", passEvent);
}
