#pragma once
// Our own kernels for the effect shaders, run by the CPU executor, and the
// shader descriptions that materials for them use.
//   "Sorva/Bloom" (10 passes): 0 prefilter (soft-knee threshold from
//     "_Threshold" and "_Curve", source offset "_PrefilterOffs" texels),
//     1 the same after a 5-tap median (anti-flicker), 2 and 4 a 4-tap box
//     downsample, 3 the same with brightness-weighted taps (anti-flicker),
//     5 and 6 upsample (4-tap box, 9-tap tent, spread "_SampleScale") added
//     to "_BaseTex", 7 and 8 the final combine "_BaseTex" + "_Intensity" x
//     upsampled source, 9 alpha set to 1.
//   "Sorva/Blur" (2 passes): a 5-tap binomial blur, 0 horizontal and 1
//     vertical, taps (1 + "_BlurRadius" + "_Offset") source texels apart.
//   "Sorva/DepthOfField" (1 pass): the source mixed towards "_BlurTex" by
//     the circle of confusion clamp("_DepthAperture" x |depth - "_DepthFar"|
//     / depth, 0, 1), depth being the camera's linear depth.
//   "Sorva/CleanAlpha" (1 pass): alpha set to 1, colour kept.
#include <memory>

#include "platform/render/Material.h"

namespace Platform::CpuKernels {

std::shared_ptr<const ShaderInfo> BloomShader();
std::shared_ptr<const ShaderInfo> BlurShader();
std::shared_ptr<const ShaderInfo> DepthOfFieldShader();
std::shared_ptr<const ShaderInfo> CleanAlphaShader();

// Adds the kernels above to the executor's table (done by the executor).
void RegisterAll();

}  // namespace Platform::CpuKernels
