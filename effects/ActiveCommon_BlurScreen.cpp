#include "effects/ActiveCommon_BlurScreen.h"

#include "effects/ReducedSizeBlur.h"

void ActiveCommon_BlurScreen::RenderAction(Platform::CommandBuffer& cmd, Platform::RenderingData& data,
                                           ScreenEffect_RenderPass& pass) {
  ReducedSizeBlur::Record(cmd, data, pass, blurMat, blurRadius, downSample, iteration);
}
