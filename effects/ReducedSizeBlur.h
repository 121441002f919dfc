#pragma once
// The whole-screen blur shared by the blur and focus effects: the camera
// image copied to a size reduced by 2^downSample, blurred by iteration
// rounds of the blur material's two passes, and copied back.
#include <memory>

#include "effects/ScreenEffect_RenderPass.h"
#include "platform/render/Material.h"

namespace ReducedSizeBlur {
// Loads "mat_screenBlur.mat" into blurMat when unset; records nothing while
// it is missing or when the reduced size has no pixels.
void Record(Platform::CommandBuffer& cmd, Platform::RenderingData& data, ScreenEffect_RenderPass& pass,
            std::shared_ptr<Platform::Material>& blurMat, float blurRadius, int downSample, const int& iteration);
}  // namespace ReducedSizeBlur
