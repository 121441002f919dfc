#pragma once
// The pipeline's render-objects pass: draws the scene's renderers that pass
// a filter, optionally with an override material, depth and stencil state or
// camera settings. RenderObjectsSettings is the record a feature builds such
// a pass from.
#include <memory>
#include <string>
#include <vector>

#include "platform/render/DrawingSettings.h"
#include "platform/render/RenderPass.h"

namespace Platform {

struct RenderObjectsSettings {
  struct FilterSettings {
    Platform::RenderQueueType RenderQueueType = Platform::RenderQueueType::Opaque;
    std::int32_t LayerMask = 0;
    std::vector<std::string> PassNames;
  };
  struct StencilSettings {
    bool overrideStencilState = false;
    int stencilReference = 0;
    CompareFunction stencilCompareFunction = CompareFunction::Always;
    StencilOp passOperation = StencilOp::Keep;
    StencilOp failOperation = StencilOp::Keep;
    StencilOp zFailOperation = StencilOp::Keep;
  };

  std::string passTag = "RenderObjectsFeature";
  int Event = RenderPassEvent::AfterRenderingOpaques;
  FilterSettings filterSettings;
  std::shared_ptr<Material> overrideMaterial;
  int overrideMaterialPassIndex = 0;
  bool overrideDepthState = false;
  CompareFunction depthCompareFunction = CompareFunction::LessEqual;
  bool enableWrite = true;
  StencilSettings stencilSettings;
  CustomCameraSettings cameraSettings;
};

class RenderObjectsPass : public ScriptableRenderPass {
 public:
  RenderObjectsPass(std::string profilerTag, int event, std::vector<std::string> passNames, RenderQueueType queue,
                    std::int32_t layerMask, CustomCameraSettings cameraSettings);

  std::shared_ptr<Material> overrideMaterial;
  int overrideMaterialPassIndex = 0;

  void SetDepthState(bool writeEnabled, CompareFunction compare);
  void SetStencilState(int reference, CompareFunction compare, StencilOp pass, StencilOp fail, StencilOp zFail);

  // The draw this pass records (with the current override material).
  const DrawingSettings& settings() const { return *settings_; }
  void Execute(ScriptableRenderContext& context, RenderingData& data) override;

 private:
  std::shared_ptr<DrawingSettings> settings_;
};

}  // namespace Platform
