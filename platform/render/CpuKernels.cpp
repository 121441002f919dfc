/*
 * Computes the passes of the effect shaders on float images and describes those shaders for
 * materials. The shader name is the link between the two: a description carries it, and
 * RegisterAll files the kernel under the same string. A kernel reads its parameters once, then
 * gives Each a function from source position to colour, which runs for the dest pixels, possibly
 * on several threads. That function may read shared data but must not change it, and source and
 * dest must be separate images, since neighbours are read while pixels are written.
 */
#include "platform/render/CpuKernels.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/render/CpuExecutor.h"

namespace Platform::CpuKernels {

namespace {
using P = ShaderPropertyType;

std::shared_ptr<const ShaderInfo> Info(const char* name, int passes, std::map<std::string, P> props) {
  auto s = std::make_shared<ShaderInfo>();
  s->name = name;
  s->passCount = passes;
  s->properties = std::move(props);
  return s;
}

const int kThreshold = ShaderProperty::ToID("_Threshold");
const int kCurve = ShaderProperty::ToID("_Curve");
const int kPrefilterOffs = ShaderProperty::ToID("_PrefilterOffs");
const int kSampleScale = ShaderProperty::ToID("_SampleScale");
const int kIntensity = ShaderProperty::ToID("_Intensity");
const int kBaseTex = ShaderProperty::ToID("_BaseTex");
const int kBlurRadius = ShaderProperty::ToID("_BlurRadius");
const int kOffset = ShaderProperty::ToID("_Offset");
const int kBlurTex = ShaderProperty::ToID("_BlurTex");
const int kDepthFar = ShaderProperty::ToID("_DepthFar");
const int kDepthAperture = ShaderProperty::ToID("_DepthAperture");

float Brightness(const glm::vec4& c) { return std::max(c.r, std::max(c.g, c.b)); }

// img at the dest pixel (x, y): exact when the sizes agree, else sampled.
glm::vec4 At(const Image& img, const Image& dest, int x, int y, float u, float v) {
  if (img.width() == dest.width() && img.height() == dest.height()) return img.at(x, y);
  return img.Sample(u, v);
}

// Calls f(u, v, sourceTexelX, sourceTexelY, x, y) for every dest pixel,
// where the source texel coordinates are those of the dest pixel's centre.
template <class F>
void Each(const KernelInput& in, F f) {
  Image& d = in.dest;
  // From 4 columns to 2, sx is 2 and dest pixel 0 gets texel coordinate 0.5 x 2 = 1, the border of
  // texels 0 and 1, so one bilinear read there averages both.
  float sx = static_cast<float>(in.source.width()) / static_cast<float>(d.width());
  float sy = static_cast<float>(in.source.height()) / static_cast<float>(d.height());
  ForRows(d.height(), [&](int y) {
    for (int x = 0; x < d.width(); ++x) {
      float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
      d.at(x, y) = f(fx / static_cast<float>(d.width()), fy / static_cast<float>(d.height()), fx * sx, fy * sy, x, y);
    }
  });
}

// When halving, (tx, ty) is a texel corner. With spread 1 the taps fall on corners too and average
// 2 by 2 texels each, so together they cover a 4 by 4 block evenly.
glm::vec4 Box4(const Image& s, float tx, float ty, float spread) {
  return (s.SampleTexel(tx - spread, ty - spread) + s.SampleTexel(tx + spread, ty - spread) +
          s.SampleTexel(tx - spread, ty + spread) + s.SampleTexel(tx + spread, ty + spread)) *
         0.25f;
}

glm::vec4 Tent9(const Image& s, float tx, float ty, float spread) {
  glm::vec4 sum(0.0f);
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) {
      // The weights are 4 in the middle, 2 at the sides and 1 at the corners, 16 in total, so a
      // flat colour keeps its value.
      float w = static_cast<float>((2 - std::abs(i)) * (2 - std::abs(j)));
      sum += s.SampleTexel(tx + static_cast<float>(i) * spread, ty + static_cast<float>(j) * spread) * w;
    }
  return sum / 16.0f;
}

glm::vec4 Median5(const Image& s, float tx, float ty) {
  std::array<glm::vec4, 5> t = {s.SampleTexel(tx, ty), s.SampleTexel(tx - 1, ty), s.SampleTexel(tx + 1, ty),
                                s.SampleTexel(tx, ty - 1), s.SampleTexel(tx, ty + 1)};
  glm::vec4 out;
  // Each channel takes its own median, so the result can mix channels of different texels. From
  // 0.2, 0.3, 0.3, 0.4 and 50 it picks 0.3, and the one hot texel drops out.
  for (int c = 0; c < 4; ++c) {
    std::array<float, 5> v = {t[0][c], t[1][c], t[2][c], t[3][c], t[4][c]};
    std::nth_element(v.begin(), v.begin() + 2, v.end());
    out[c] = v[2];
  }
  return out;
}

void Bloom(const KernelInput& in) {
  const Image& s = in.source;
  switch (in.pass) {
    case 0:
    case 1: {
      float t = in.Float(kThreshold);
      glm::vec4 curve = in.Vector(kCurve);
      float offs = in.Float(kPrefilterOffs);
      bool median = in.pass == 1;
      Each(in, [&](float, float, float tx, float ty, int, int) {
        glm::vec4 c = median ? Median5(s, tx + offs, ty + offs) : s.SampleTexel(tx + offs, ty + offs);
        // Caps infinite or huge values, which the later blur passes would otherwise spread.
        c = glm::min(c, glm::vec4(65000.0f));
        float br = Brightness(c);
        // With _Threshold 1 and _Curve (0.5, 1, 0.5), brightness 1 gives rq 0.5, then 0.5 x 0.25 =
        // 0.125, where a hard threshold would give 0. At brightness 1.5 both terms of the max are
        // 0.5, so the curve meets the straight line there.
        float rq = std::clamp(br - curve.x, 0.0f, curve.y);
        rq = curve.z * rq * rq;
        // The lower bound on the divisor keeps a black pixel from dividing by zero.
        float m = std::max(rq, br - t) / std::max(br, 1e-5f);
        return glm::vec4(glm::vec3(c) * m, 1.0f);
      });
      return;
    }
    case 2:
    case 4:
      Each(in, [&](float, float, float tx, float ty, int, int) { return Box4(s, tx, ty, 1.0f); });
      return;
    case 3:
      Each(in, [&](float, float, float tx, float ty, int, int) {
        glm::vec4 sum(0.0f);
        float wsum = 0.0f;
        for (float dy : {-1.0f, 1.0f})
          for (float dx : {-1.0f, 1.0f}) {
            glm::vec4 c = s.SampleTexel(tx + dx, ty + dy);
            // A grey tap of brightness 99 weighs 0.01. Beside three black taps the result is 0.99
            // / 3.01, about 0.33, where a plain mean gives 24.75.
            float w = 1.0f / (1.0f + Brightness(c));
            sum += c * w;
            wsum += w;
          }
        return sum / wsum;
      });
      return;
    case 5:
    case 6:
    case 7:
    case 8: {
      const Image& base = in.Texture(kBaseTex);
      // Passes 7 and 8 ignore _SampleScale, and with _Intensity unset they return the base alone.
      float spread = in.pass <= 6 ? in.Float(kSampleScale, 1.0f) : 1.0f;
      bool hq = in.pass == 6 || in.pass == 8;
      float intensity = in.pass >= 7 ? in.Float(kIntensity) : 1.0f;
      Each(in, [&](float u, float v, float tx, float ty, int x, int y) {
        // Without a base texture the blur is added to black and alpha becomes 0.
        glm::vec4 b = base.empty() ? glm::vec4(0.0f) : At(base, in.dest, x, y, u, v);
        glm::vec4 blur = hq ? Tent9(s, tx, ty, spread) : Box4(s, tx, ty, spread);
        return glm::vec4(glm::vec3(b) + glm::vec3(blur) * intensity, b.a);
      });
      return;
    }
    // Pass 9 lands here, and so does a pass number outside the list.
    default:
      Each(in, [&](float, float, float tx, float ty, int, int) { return glm::vec4(glm::vec3(s.SampleTexel(tx, ty)), 1.0f); });
      return;
  }
}

void Blur(const KernelInput& in) {
  const Image& s = in.source;
  // With radius 1 and offset 0.5 the taps sit at -5, -2.5, 0, 2.5 and 5 texels, and the fractional
  // ones are interpolated.
  float step = 1.0f + in.Float(kBlurRadius) + in.Float(kOffset);
  static const float w[5] = {1 / 16.0f, 4 / 16.0f, 6 / 16.0f, 4 / 16.0f, 1 / 16.0f};
  bool horizontal = in.pass == 0;
  Each(in, [&](float, float, float tx, float ty, int, int) {
    glm::vec4 sum(0.0f);
    for (int k = -2; k <= 2; ++k) {
      float o = static_cast<float>(k) * step;
      sum += s.SampleTexel(horizontal ? tx + o : tx, horizontal ? ty : ty + o) * w[k + 2];
    }
    return sum;
  });
}

void DepthOfField(const KernelInput& in) {
  const Image& s = in.source;
  const Image& blurred = in.Texture(kBlurTex);
  float focus = in.Float(kDepthFar), aperture = in.Float(kDepthAperture);
  Each(in, [&](float u, float v, float, float, int x, int y) {
    glm::vec4 sharp = At(s, in.dest, x, y, u, v);
    if (blurred.empty()) return sharp;
    float d = in.DepthAt(u, v);
    // Focus 10 and aperture 2 give 2 x 2 / 12 = 0.33 at depth 12 but 2 x 2 / 8 = 0.5 at depth 8,
    // so the near side blurs faster.
    float coc = std::clamp(aperture * std::abs(d - focus) / std::max(d, 1e-4f), 0.0f, 1.0f);
    glm::vec4 b = At(blurred, in.dest, x, y, u, v);
    return glm::vec4(glm::vec3(sharp) + (glm::vec3(b) - glm::vec3(sharp)) * coc, sharp.a);
  });
}

void CleanAlpha(const KernelInput& in) {
  const Image& s = in.source;
  Each(in, [&](float, float, float tx, float ty, int, int) { return glm::vec4(glm::vec3(s.SampleTexel(tx, ty)), 1.0f); });
}
}  // namespace

std::shared_ptr<const ShaderInfo> BloomShader() {
  static auto s = Info("Sorva/Bloom", 10,
                       {{"_Threshold", P::Float}, {"_Curve", P::Vector}, {"_PrefilterOffs", P::Float}, {"_SampleScale", P::Float},
                        {"_Intensity", P::Float}, {"_BaseTex", P::Texture}});
  return s;
}
std::shared_ptr<const ShaderInfo> BlurShader() {
  static auto s = Info("Sorva/Blur", 2, {{"_BlurRadius", P::Float}, {"_Offset", P::Float}});
  return s;
}
std::shared_ptr<const ShaderInfo> DepthOfFieldShader() {
  static auto s = Info("Sorva/DepthOfField", 1, {{"_BlurTex", P::Texture}});
  return s;
}
std::shared_ptr<const ShaderInfo> CleanAlphaShader() {
  static auto s = Info("Sorva/CleanAlpha", 1, {});
  return s;
}

void RegisterAll() {
  CpuExecutor::RegisterKernel("Sorva/Bloom", Bloom);
  CpuExecutor::RegisterKernel("Sorva/Blur", Blur);
  CpuExecutor::RegisterKernel("Sorva/DepthOfField", DepthOfField);
  CpuExecutor::RegisterKernel("Sorva/CleanAlpha", CleanAlpha);
}

}  // namespace Platform::CpuKernels
