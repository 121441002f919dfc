#pragma once
// Blurs the whole image like the screen blur and, while registered, keeps
// one object sharp: focusGo and its descendants move to the layer "FocusSp",
// and focusCam, which then draws only that layer, is switched on. Switching
// off puts the tree back on the root's former layer and focusCam off. Layers
// change through UICommon::SetObjectLayer, which leaves a tree alone when its
// root already has the layer.
#include "effects/ActiveCommonRender_ScreenEffect.h"

class ActiveCommon_FocusObject : public ActiveCommonRender_ScreenEffect {
 public:
  SORVA_COMPONENT(ActiveCommon_FocusObject)
  ActiveCommon_FocusObject() = default;
  ActiveCommon_FocusObject(const ActiveCommon_FocusObject& o)
      : ActiveCommonRender_ScreenEffect(o),
        blurRadius(o.blurRadius),
        iteration(o.iteration),
        focusGo(o.focusGo),
        focusCam(o.focusCam),
        downSample(o.downSample) {}

  float blurRadius = 0.0f;
  int iteration = 3;
  Platform::Handle<Platform::GameObject> focusGo;
  Platform::Handle<Platform::Camera> focusCam;
  int downSample = 1;
  // Template fields; "focusGo" and "focusCam" are references.
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;

  void RenderAction(Platform::CommandBuffer& cmd, Platform::RenderingData& data, ScreenEffect_RenderPass& pass) override;
  void RemapReferences(const Platform::Remapper& remap) override {
    remap(focusGo);
    remap(focusCam);
  }

 protected:
  void OnAddCamera() override;
  void OnRemoveCamera() override;

 private:
  std::shared_ptr<Platform::Material> blurMat;
  int layer = 0;
  bool layerSaved_ = false;  // focus on moved the tree and kept its layer
};
