#include "effects/ActiveCommon_BlurScreen.h"

#include "effects/ReducedSizeBlur.h"
#include "platform/ui/UIFields.h"

void ActiveCommon_BlurScreen::RenderAction(Platform::CommandBuffer& cmd, Platform::RenderingData& data,
                                           ScreenEffect_RenderPass& pass) {
  ReducedSizeBlur::Record(cmd, data, pass, blurMat, blurRadius, downSample, iteration);
}

void ActiveCommon_BlurScreen::Deserialize(const nlohmann::json& f, Platform::TemplateContext& ctx) {
  ActiveCommonRender_ScreenEffect::Deserialize(f, ctx);
  Platform::UIFields::Read(f, "blurRadius", blurRadius);
  Platform::UIFields::Read(f, "downSample", downSample);
  Platform::UIFields::Read(f, "iteration", iteration);
}
