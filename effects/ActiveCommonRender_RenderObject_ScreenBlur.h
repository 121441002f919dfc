#pragma once
// A render-objects pass whose override material gets the blur factor and
// centre every frame (after all updates) and on validation; a property the
// material's shader lacks is left alone.
#include <glm/vec4.hpp>

#include "effects/ActiveCommonRender_RenderObject.h"

class ActiveCommonRender_RenderObject_ScreenBlur : public ActiveCommonRender_RenderObject {
 public:
  std::unique_ptr<Platform::Component> Clone() const override {
    return std::make_unique<ActiveCommonRender_RenderObject_ScreenBlur>(*this);
  }
  ActiveCommonRender_RenderObject_ScreenBlur() = default;
  ActiveCommonRender_RenderObject_ScreenBlur(const ActiveCommonRender_RenderObject_ScreenBlur&) = default;

  void SetBlurFactor(float f) { _blurFactor = f; }
  void SetBlurCenter(const glm::vec4& c) { _blurCenter = c; }
  void OnValidate() { ApplyBlur(); }
  // Template fields "renderSetting", "_blurFactor" and "_blurCenter" ([x, y, z, w]).
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;

 protected:
  void LateUpdate() override { ApplyBlur(); }

 private:
  void ApplyBlur();
  float _blurFactor = 0.0f;
  glm::vec4 _blurCenter{0.0f};
};
