/*
 * Records the bloom for one camera: bright parts are filtered out, shrunk through up to three
 * levels, widened back up and added over the camera image. OnCameraSetup picks the source,
 * Configure sizes and takes the textures, Execute records the blits and FrameCleanup releases
 * them. Configure leaves flags that Execute obeys, so a frame it turned down draws nothing. The
 * material is static and shared by all instances.
 */
#include "effects/KinoBloom_RenderPass.h"

#include <algorithm>
#include <cmath>

#include <glm/vec4.hpp>

#include "effects/EffectAssets.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderContext.h"
#include "platform/render/ScriptableRenderer.h"

using namespace Platform;

namespace {
// The sRGB curve, linear near black and a power above it: 0.5 becomes about 0.214. LinearToGamma
// is its inverse.
float GammaToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float LinearToGamma(float c) { return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; }

// The pyramids have three levels and level 0 divides by the image scale:
// larger iteration counts and scales below 1 are held to what exists.
int Iterations(const KinoBloom_RenderPass::Setting& s) { return std::min(s._iterations, KinoBloom_RenderPass::kLevels); }
// Keeps a scale of 0 from dividing by zero in Configure.
int ImageScale(const KinoBloom_RenderPass::Setting& s) { return std::max(s._imageScale, 1); }

const int kThreshold = ShaderProperty::ToID("_Threshold");
const int kCurve = ShaderProperty::ToID("_Curve");
const int kPrefilterOffs = ShaderProperty::ToID("_PrefilterOffs");
const int kSampleScale = ShaderProperty::ToID("_SampleScale");
const int kIntensity = ShaderProperty::ToID("_Intensity");
const int kBaseTex = ShaderProperty::ToID("_BaseTex");
}  // namespace

float KinoBloom_RenderPass::Setting::thresholdGamma() const { return std::max(_threshold, 0.0f); }
float KinoBloom_RenderPass::Setting::thresholdLinear() const { return GammaToLinear(thresholdGamma()); }
// Stores the gamma value, so thresholdLinear() gives v back up to rounding.
void KinoBloom_RenderPass::Setting::SetThresholdLinear(float v) { _threshold = LinearToGamma(v); }
float KinoBloom_RenderPass::Setting::intensity() const { return std::max(_intensity, 0.0f); }

// Returned by reference so that Execute can fill it on first use and others can reset it.
std::shared_ptr<Material>& KinoBloom_RenderPass::Mat() {
  static std::shared_ptr<Material> mat;
  return mat;
}

KinoBloom_RenderPass::KinoBloom_RenderPass() {
  renderPassEvent = RenderPassEvent::AfterRenderingPostProcessing;
  bloomBuffer.Init("Bloom Buffer");
  for (int i = 0; i < kLevels; ++i) {
    // The index is appended directly, giving "Blur 10", "Blur 11" and "Blur 12"; names must differ
    // because each one yields its own texture id.
    _blurBuffer1[static_cast<std::size_t>(i)].Init("Blur 1" + std::to_string(i));
    _blurBuffer2[static_cast<std::size_t>(i)].Init("Blur 2" + std::to_string(i));
  }
  prefiltered.Init("prefiltered");
}

void KinoBloom_RenderPass::OnCameraSetup(CommandBuffer&, const RenderingData& data) {
  source = data.cameraData.renderer ? data.cameraData.renderer->cameraColorTarget() : RenderTargetIdentifier();
}

void KinoBloom_RenderPass::Configure(CommandBuffer& cmd, const RenderTextureDescriptor& desc) {
  // Cleared first, so an early return below cannot leave last frame's flags standing.
  configured_ = false;
  cleanAlphaTaken_ = false;
  if (!setting) return;
  if (auto cur = Camera::current()) {
    auto r = cur->pixelRect();
    targetWidth = static_cast<int>(r.z);
    targetHeight = static_cast<int>(r.w);
  } else {
    targetWidth = desc.width;
    targetHeight = desc.height;
  }
  int scale = ImageScale(*setting);
  std::array<int, kLevels> w{}, h{};
  int cw = targetWidth / scale, ch = targetHeight / scale;
  for (int i = 0; i < kLevels; ++i) {
    w[static_cast<std::size_t>(i)] = cw;
    h[static_cast<std::size_t>(i)] = ch;
    // Halves and rounds down: a width of 1080 gives 1080, 540, 270, while 3 gives 3, 1, 0 and is
    // turned down by the check below.
    cw = static_cast<int>(static_cast<float>(cw) * 0.5f);
    ch = static_cast<int>(static_cast<float>(ch) * 0.5f);
  }
  // A level of no pixels cannot be drawn (and the sample scale would take
  // the logarithm of 0): the effect sits this frame out.
  if (targetWidth < 1 || targetHeight < 1 || w[kLevels - 1] < 1 || h[kLevels - 1] < 1) return;
  for (std::size_t i = 0; i < kLevels; ++i) cmd.GetTemporaryRT(_blurBuffer1[i].id(), w[i], h[i], 0);
  for (std::size_t i = 0; i < kLevels; ++i) cmd.GetTemporaryRT(_blurBuffer2[i].id(), w[i], h[i], 0);
  if (setting->_needCleanAlpha) {
    cmd.GetTemporaryRT(bloomBuffer.id(), targetWidth, targetHeight, 0);
    cleanAlphaTaken_ = true;
  }
  cmd.GetTemporaryRT(prefiltered.id(), targetWidth, targetHeight, 0);
  ConfigureTarget(prefiltered.Identifier());
  configured_ = true;
}

void KinoBloom_RenderPass::Execute(ScriptableRenderContext& context, RenderingData&) {
  if (!configured_ || !setting) return;
  auto& mat = Mat();
  // A failed load leaves the static empty, so it is tried again at the next Execute.
  if (!mat) mat = EffectAssets::LoadMaterial("mat_screenBloom.mat");
  if (!mat) return;
  const Setting& s = *setting;
  auto* cmd = CommandBufferPool::Get(k_RenderTag);

  float logh = (s._radius + static_cast<float>(std::log2(static_cast<double>(targetHeight)))) - 8.0f;
  float t = std::max(s._threshold, 0.0f);
  // The small constant keeps 0.25 / knee finite when threshold or soft knee is 0. With 0.8 and 0.5
  // the knee is about 0.4, and the curve about (0.4, 0.8, 0.625).
  float knee = t * s._softKnee + 0.00001f;
  mat->SetFloat(kThreshold, t);
  mat->SetVector(kCurve, glm::vec4(t - knee, knee * 2.0f, 0.25f / knee, 0.0f));
  mat->SetFloat(kPrefilterOffs, !s._highQuality && s._antiFlicker ? -0.5f : 0.0f);
  // Half plus the fractional part of logh: height 1080 and radius 0 give 10.077 - 8 = 2.077, hence
  // 0.577.
  mat->SetFloat(kSampleScale, logh + 0.5f - static_cast<float>(static_cast<int>(logh)));
  mat->SetFloat(kIntensity, std::max(s._intensity, 0.0f));

  int prefilterPass = s._antiFlicker ? 1 : 0;
  // Tests the flag as well as the setting: if the setting was switched on after Configure, the
  // buffer was not taken and the direct path is used.
  if (s._needCleanAlpha && cleanAlphaTaken_) {
    cmd->Blit(source, bloomBuffer.Identifier(), mat, 9);
    cmd->Blit(bloomBuffer.Identifier(), prefiltered.Identifier(), mat, prefilterPass);
  } else {
    cmd->Blit(source, prefiltered.Identifier(), mat, prefilterPass);
  }

  int iterations = Iterations(s);
  RenderTargetIdentifier last = prefiltered.Identifier();
  // Downwards: the first blit reads the prefiltered image, later ones the level before.
  for (int level = 0; level < iterations; ++level) {
    auto dst = _blurBuffer1[static_cast<std::size_t>(level)].Identifier();
    cmd->Blit(last, dst, mat, level == 0 ? (s._antiFlicker ? 3 : 2) : 4);
    last = dst;
  }
  // Upwards: with three iterations, level 2 is combined with level 1, and that result with level
  // 0. With one iteration there is nothing to combine and the loop is skipped.
  for (int level = iterations - 2; level >= 0; --level) {
    auto i = static_cast<std::size_t>(level);
    cmd->SetGlobalTexture(kBaseTex, _blurBuffer1[i].Identifier());
    cmd->Blit(last, _blurBuffer2[i].Identifier(), mat, s._highQuality ? 6 : 5);
    last = _blurBuffer2[i].Identifier();
  }
  // The final blit writes into source, so it reads the scene from this copy. The prefiltered
  // texture can be reused here because the first downsample has already read it.
  cmd->Blit(source, prefiltered.Identifier());
  cmd->SetGlobalTexture(kBaseTex, prefiltered.Identifier());
  cmd->Blit(last, source, mat, s._highQuality ? 8 : 7);

  context.ExecuteCommandBuffer(*cmd);
  CommandBufferPool::Release(cmd);
}

void KinoBloom_RenderPass::FrameCleanup(CommandBuffer& cmd) {
  for (std::size_t i = 0; i < kLevels; ++i) {
    cmd.ReleaseTemporaryRT(_blurBuffer1[i].id());
    cmd.ReleaseTemporaryRT(_blurBuffer2[i].id());
  }
  cmd.ReleaseTemporaryRT(prefiltered.id());
  cmd.ReleaseTemporaryRT(bloomBuffer.id());
}
