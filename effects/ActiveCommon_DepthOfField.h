#pragma once
// Depth of field: a half-size blurred copy of the image ("_BlurTex") and a
// depth material that composes the final image from the sharp image, the
// blurred one, the focus distance ("_DepthFar") and the aperture
// ("_DepthAperture").
#include "effects/ActiveCommonRender_ScreenEffect.h"
#include "platform/render/Transform.h"

class ActiveCommon_DepthOfField : public ActiveCommonRender_ScreenEffect {
 public:
  SORVA_COMPONENT(ActiveCommon_DepthOfField)
  ActiveCommon_DepthOfField() = default;
  ActiveCommon_DepthOfField(const ActiveCommon_DepthOfField& o)
      : ActiveCommonRender_ScreenEffect(o),
        interator(o.interator),
        blurSize(o.blurSize),
        focusTransform(o.focusTransform),
        focalDistance(o.focalDistance),
        aperture(o.aperture) {}

  int interator = 2;  // kept for scripts that set it; nothing reads it
  float blurSize = 0.1f;
  Platform::Handle<Platform::Transform> focusTransform;
  float focalDistance = 10.0f;
  float aperture = 3.0f;
  // Template fields; "focusTransform" is a reference.
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;

  void RenderAction(Platform::CommandBuffer& cmd, Platform::RenderingData& data, ScreenEffect_RenderPass& pass) override;
  void RemapReferences(const Platform::Remapper& remap) override { remap(focusTransform); }
  // The distance the image is sharp at this frame.
  float FocusDistance() const;

 private:
  std::shared_ptr<Platform::Material> blurMat, depthMat;
};
