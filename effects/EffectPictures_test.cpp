// The effects carried out by the CPU executor: properties of the kernels
// through the real passes, and a picture of each effect under the build
// folder (effect-pictures/).
#include <cmath>
#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "effects/ActiveCommonRender_GrabScreen.h"
#include "effects/ActiveCommonRender_KinoBloom.h"
#include "effects/ActiveCommon_BlurScreen.h"
#include "effects/ActiveCommon_DepthOfField.h"
#include "effects/ActiveCommon_FocusObject.h"
#include "effects/EffectsTestKit.h"
#include "platform/render/CpuExecutor.h"
#include "platform/render/CpuKernels.h"

using namespace Platform;

namespace {
// Supplies what a test needs to carry out an effect on the CPU: the fixture's camera and pipeline,
// the CPU shaders registered as materials under asset names, and a context that executes through
// exec. Everything is in place once the constructor is done, before a test adds its effect
// component.
struct Rig : effects_test::Fixture {
  // Declared before ctx, which is given a pointer to it, so members are destroyed in the order
  // that keeps the pointer valid: ctx first.
  CpuExecutor exec;
  ScriptableRenderContext ctx;
  Rig(int w, int h) : Fixture(w, h) {
    materials->assets["mat_screenBloom.mat"] = std::make_shared<Material>("mat_screenBloom.mat", CpuKernels::BloomShader());
    materials->assets["mat_screenBlur.mat"] = std::make_shared<Material>("mat_screenBlur.mat", CpuKernels::BlurShader());
    materials->assets["mat_depthField.mat"] = std::make_shared<Material>("mat_depthField.mat", CpuKernels::DepthOfFieldShader());
    materials->assets["mat_screenCleanAlpha.mat"] = std::make_shared<Material>("mat_screenCleanAlpha.mat", CpuKernels::CleanAlphaShader());
    ctx.SetExecutor(&exec);
  }
  ObjectId id() const { return camera->GetInstanceID(); }
  // Sets both image and depth on each call, so a run without depth does not pick up the ramp of an
  // earlier one. The result refers to the executor's own image for the camera, which the next Run
  // sets anew: compare it before then, or copy it.
  const Image& Run(const Image& input, std::vector<float> depth = {}) {
    exec.SetCameraImage(id(), input);
    exec.SetCameraDepth(id(), std::move(depth));
    pipeline.Render(ctx, {cam()});
    EXPECT_EQ(ctx.errors(), std::vector<std::string>{});
    return *exec.CameraImage(id());
  }
};

// A dark gradient with stripes and a few bright (HDR) discs.
Image TestScene(int w, int h) {
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float u = static_cast<float>(x) / static_cast<float>(w), v = static_cast<float>(y) / static_cast<float>(h);
      glm::vec3 c(0.05f + 0.25f * u, 0.08f + 0.2f * v, 0.2f);
      // Stripes 8 pixels wide in the rows below h / 3: columns 0 to 7 are lit, 8 to 15 are not,
      // and so on.
      if ((x / 8) % 2 == 0 && y < h / 3) c += glm::vec3(0.3f);
      // Each tuple is centre x, centre y, radius and brightness. A brightness above 1 gives the
      // bloom something to pick up.
      for (auto [cx, cy, r, e] : {std::tuple{0.25f, 0.6f, 0.05f, 4.0f}, {0.6f, 0.7f, 0.03f, 3.0f}, {0.8f, 0.4f, 0.08f, 1.5f}}) {
        // Scaling by the aspect ratio measures dx in image heights, like dy, which keeps the discs
        // round. At 480x270 a radius of 0.08 is 21.6 pixels.
        float dx = (u - cx) * static_cast<float>(w) / static_cast<float>(h), dy = v - cy;
        if (dx * dx + dy * dy < r * r) c = glm::vec3(e, e * 0.8f, e * 0.5f);
      }
      img.at(x, y) = glm::vec4(c, 1.0f);
    }
  return img;
}

// Row-major depths that depend on the column alone: 2 at the left edge, rising towards 30 without
// reaching it. With w = 160 the last column has 2 + 28 * 159 / 160 = 29.825.
std::vector<float> DepthRamp(int w, int h) {
  std::vector<float> d(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) d[static_cast<std::size_t>(y * w + x)] = 2.0f + 28.0f * static_cast<float>(x) / static_cast<float>(w);
  return d;
}

// Uses EXPECT, so a picture that cannot be written is reported with its reason while the remaining
// ones are still made.
void Save(const Image& img, const std::string& name) {
  std::filesystem::path dir = SORVA_PICTURE_DIR;
  std::filesystem::create_directories(dir);
  std::string err;
  EXPECT_TRUE(img.WritePng((dir / (name + ".png")).string(), &err)) << err;
}

double Mean(const Image& img, int c) {
  double s = 0;
  for (auto& p : img.pixels()) s += p[c];
  return s / static_cast<double>(img.pixels().size());
}
// Mean squared deviation over all pixels, divided by n. A channel that is half 0 and half 1 has
// mean 0.5 and variance 0.25.
double Variance(const Image& img, int c) {
  double m = Mean(img, c), s = 0;
  for (auto& p : img.pixels()) s += (p[c] - m) * (p[c] - m);
  return s / static_cast<double>(img.pixels().size());
}
}  // namespace

TEST(EffectKernels, BloomWithTheThresholdAboveTheImageLeavesItUnchanged) {
  // 33x17 covers odd sizes, which do not halve evenly.
  for (auto [w, h] : {std::pair{96, 54}, std::pair{33, 17}}) {
    Rig rig(w, h);
    auto* bloom = rig.camera->gameObject()->AddComponent<ActiveCommonRender_KinoBloom>();
    bloom->setting->_softKnee = 0;  // no knee below the threshold
    Image in = TestScene(w, h);
    float maxBright = 0;
    // Alpha is left out, as only colour counts for the brightness. The brightest disc has red 4.0,
    // so the threshold is 4.01 for the first run and 2.0 for the second.
    for (auto& p : in.pixels()) maxBright = std::max({maxBright, p.r, p.g, p.b});
    bloom->setting->_threshold = maxBright + 0.01f;
    const Image& out = rig.Run(in);
    // Exact equality, with no tolerance: the passes must add nothing at all. The check has to
    // precede the second Run, since out refers to the executor's image.
    EXPECT_EQ(out.pixels(), in.pixels()) << w;
    // Just below the maximum something blooms.
    bloom->setting->_threshold = maxBright * 0.5f;
    EXPECT_NE(rig.Run(in).pixels(), in.pixels());
  }
}

TEST(EffectKernels, BlurKeepsTheMeanAndLowersTheVariance) {
  // The fixed seed repeats the same noise on every run of the test, so a failure can be
  // reproduced.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  // Width, height, downSample and iteration.
  for (auto [w, h, down, iter] : {std::tuple{64, 32, 1, 2}, {40, 40, 0, 1}, {66, 34, 1, 3}}) {
    SCOPED_TRACE(w);
    Rig rig(w, h);
    auto* blur = rig.camera->gameObject()->AddComponent<ActiveCommon_BlurScreen>();
    blur->downSample = down;
    blur->iteration = iter;
    Image in(w, h);
    for (auto& p : in.pixels()) p = glm::vec4(u(rng), u(rng), u(rng), 1.0f);
    const Image& out = rig.Run(in);
    // Colour channels only: alpha is 1 throughout, so its variance is 0 and the strict comparison
    // below could not hold.
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(Mean(out, c), Mean(in, c), 1e-4);
      // Uniform noise in 0 to 1 has a variance near 1/12, about 0.083, so the blurred channel must
      // end below roughly 0.042.
      EXPECT_LT(Variance(out, c), Variance(in, c) * 0.5);
    }
  }
}

TEST(EffectKernels, DepthOfFieldKeepsTheFocusPlaneAndBlursAway) {
  const int w = 160, h = 90;
  Rig rig(w, h);
  auto* dof = rig.camera->gameObject()->AddComponent<ActiveCommon_DepthOfField>();
  dof->focalDistance = 2.0f;  // the left edge is in focus
  dof->aperture = 3.0f;
  Image in = TestScene(w, h);
  // A copy, because the second Run below sets the image of the same camera again.
  Image out = rig.Run(in, DepthRamp(w, h));
  dof->aperture = 0.0f;  // no blur anywhere: the half-size sharp image
  // Comparing with this picture instead of the input cancels the loss from working at half size,
  // so what remains in diff comes from the aperture.
  Image sharp = rig.Run(in, DepthRamp(w, h));
  // Summed absolute difference in red over the columns x0 to x1 - 1, all rows included.
  auto diff = [&](int x0, int x1) {
    double d = 0;
    for (int y = 0; y < h; ++y)
      for (int x = x0; x < x1; ++x) d += std::abs(out.at(x, y).r - sharp.at(x, y).r);
    return d;
  };
  // Column 0 has depth 2, exactly the focal distance. The last 20 columns start at 2 + 28 * 140 /
  // 160 = 26.5, far behind it.
  EXPECT_LT(diff(0, 1), 1e-3);
  EXPECT_GT(diff(w - 20, w), 1.0);
}

TEST(EffectPictures, EachEffectLeavesAPicture) {
  const int w = 480, h = 270;
  Image scene = TestScene(w, h);
  Save(scene, "scene");
  // The name also serves as the file name of the picture; add puts the effect on the camera of the
  // rig it is given.
  struct Shot {
    const char* name;
    std::function<void(Rig&)> add;
  };
  LayerMask::SetLayerName(12, "FocusSp");
  std::vector<Shot> shots = {
      {"bloom", [](Rig& r) { r.camera->gameObject()->AddComponent<ActiveCommonRender_KinoBloom>(); }},
      {"bloom-low-quality-clean-alpha",
       [](Rig& r) {
         auto* b = r.camera->gameObject()->AddComponent<ActiveCommonRender_KinoBloom>();
         b->setting->_highQuality = false;
         b->setting->_needCleanAlpha = true;
         b->setting->_intensity = 1.5f;
       }},
      {"blur", [](Rig& r) { r.camera->gameObject()->AddComponent<ActiveCommon_BlurScreen>(); }},
      {"focus-blur",
       [](Rig& r) {
         auto* f = r.camera->gameObject()->AddComponent<ActiveCommon_FocusObject>();
         f->blurRadius = 2.0f;
       }},
      {"depth-of-field",
       [](Rig& r) {
         auto* d = r.camera->gameObject()->AddComponent<ActiveCommon_DepthOfField>();
         // The ramp reaches depth 8 at 6 / 28 of the width, near column 103 of 480.
         d->focalDistance = 8.0f;
       }},
  };
  for (auto& s : shots) {
    SCOPED_TRACE(s.name);
    // A new rig for each shot, so that its camera carries this effect alone.
    Rig rig(w, h);
    s.add(rig);
    const Image& out = rig.Run(scene, DepthRamp(w, h));
    // Only checks that the effect did something; how it looks is left to whoever opens the
    // picture.
    EXPECT_NE(out.pixels(), scene.pixels());
    Save(out, s.name);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(SORVA_PICTURE_DIR) / (std::string(s.name) + ".png")));
  }
}

namespace {
// Copies the grab texture back over the camera image, so the camera shows
// what its grab saw.
class ShowGrab : public ActiveCommonRender_ScreenEffect {
 public:
  SORVA_COMPONENT(ShowGrab)
  void RenderAction(CommandBuffer& cmd, RenderingData&, ScreenEffect_RenderPass& pass) override {
    cmd.Blit(RenderTargetIdentifier::Temporary(ShaderProperty::ToID("_GrabPassTexture")), pass.rtSource);
  }
};
}  // namespace

// One camera starts all red and the other all blue, and both copy their grab back over their
// image. If they shared one grab, a camera would end up in the other's colour.
TEST(EffectKernels, EachCameraGrabsItsOwnImage) {
  Rig rig(8, 4);
  auto* second = GameObject::Create("second")->AddComponent<Camera>();
  second->SetDepth(1);
  for (auto* cam : {rig.camera, second}) {
    cam->gameObject()->AddComponent<ActiveCommonRender_GrabScreen>();
    auto* show = cam->gameObject()->AddComponent<ShowGrab>();
    // The component is off while passEvent changes, so enabling it again starts from the new
    // value.
    show->SetEnabled(false);
    show->passEvent = RenderPassEvent::AfterRendering;  // after the grab at 500
    show->SetEnabled(true);
  }
  // Set by hand, since Run serves a single camera.
  rig.exec.SetCameraImage(rig.id(), Image(8, 4, {1, 0, 0, 1}));
  rig.exec.SetCameraImage(second->GetInstanceID(), Image(8, 4, {0, 0, 1, 1}));
  rig.pipeline.Render(rig.ctx, {rig.cam(), Handle<Camera>(second)});
  EXPECT_EQ(rig.ctx.errors(), std::vector<std::string>{});
  for (auto& p : rig.exec.CameraImage(rig.id())->pixels()) EXPECT_EQ(p, glm::vec4(1, 0, 0, 1));
  for (auto& p : rig.exec.CameraImage(second->GetInstanceID())->pixels()) EXPECT_EQ(p, glm::vec4(0, 0, 1, 1));
}

TEST(EffectKernels, AnOverlayCameraDrawsIntoItsBaseCamerasImage) {
  Rig rig(16, 8);
  auto* overlay = GameObject::Create("overlay")->AddComponent<Camera>();
  overlay->SetRenderType(CameraRenderType::Overlay);
  overlay->gameObject()->AddComponent<ActiveCommon_BlurScreen>()->downSample = 0;
  rig.camera->cameraStack()->Add(Handle<Camera>(overlay));
  Image checker(16, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) checker.at(x, y) = glm::vec4((x + y) % 2 ? 1.0f : 0.0f, 0, 0, 1);
  // Run passes only the base camera to the pipeline; the overlay and its blur are reached through
  // the camera stack.
  const Image& out = rig.Run(checker);
  EXPECT_EQ(rig.exec.CameraImage(overlay->GetInstanceID()), nullptr);  // no target of its own
  // The checkerboard's red has variance 0.25, so less than 0.025 may remain, while the mean of 0.5
  // has to survive.
  EXPECT_LT(Variance(out, 0), Variance(checker, 0) * 0.1);
  EXPECT_NEAR(Mean(out, 0), 0.5, 1e-4);
}
