#pragma once
// Adds a render-objects pass built from renderSetting to the camera's list
// while enabled. Every setter rebuilds the pass and registers the new one,
// also while the component is disabled (once it has found its camera).
#include <memory>
#include <string>
#include <vector>

#include "effects/EffectCamera.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderObjects.h"

class ActiveCommonRender_RenderObject : public Platform::MonoBehaviour {
 public:
  SORVA_COMPONENT(ActiveCommonRender_RenderObject)
  ActiveCommonRender_RenderObject() = default;
  ActiveCommonRender_RenderObject(const ActiveCommonRender_RenderObject& o) : MonoBehaviour(o), renderSetting(o.renderSetting) {}

  Platform::RenderObjectsSettings renderSetting;

  void SetPassNames(std::vector<std::string> passNames);
  void SetOverrideMaterial(std::shared_ptr<Platform::Material> material);
  // The mask of the named project layers; unknown names add nothing.
  void SetLayMask(const std::vector<std::string>& layerNames);

  // The pass registered last (for tests and tools).
  const std::shared_ptr<Platform::RenderObjectsPass>& pass() const { return _pass; }

  // Template field "renderSetting" (see EffectTemplateFields).
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void UpdatePass();
  EffectCamera::Slot myCamera;
  std::shared_ptr<Platform::RenderObjectsPass> _pass;
};
