/*
 * Renders whole frames through a fixture whose camera carries the bloom component, then compares
 * the recorded command lines with literal lists, so a changed size, pass number or order fails.
 * Settings are changed on the component before the frame is rendered, because that frame's buffers
 * and passes are derived from them. Checks on material values read the static Mat() after the
 * frame, when it holds what the last draw wrote.
 */
#include "effects/KinoBloom_RenderPass.h"

#include <gtest/gtest.h>

#include "effects/ActiveCommonRender_KinoBloom.h"
#include "effects/EffectsTestKit.h"

using namespace Platform;
using effects_test::Fixture;
using V = std::vector<std::string>;

namespace {
// The spaces at both ends belong to the text: "Blit camera -> prefiltered" + M + "1" must read
// "... prefiltered mat_screenBloom.mat pass 1".
const std::string M = " mat_screenBloom.mat pass ";

// Keeps the lines that begin with prefix, in their order and with the prefix cut off. An empty
// result therefore means that no line began with it, which is how the tests look for "ERROR".
V Only(const V& lines, const std::string& prefix) {
  V out;
  // rfind with position 0 can match only at the start, so this is a starts-with test.
  for (auto& l : lines)
    if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
  return out;
}
}  // namespace

// The default scale of 2 gives level 0 half the camera size, and each further level halves again:
// 1080, 540, 270, 135. Going back up, Blur 12 is added to Blur 11 in Blur 21, then that to Blur 10
// in Blur 20.
TEST(KinoBloom, FullFrameAt1920x1080WithDefaults) {
  Fixture f;
  auto* bloom = f.camera->gameObject()->AddComponent<ActiveCommonRender_KinoBloom>();
  (void)bloom;
  // The second Blit into prefiltered uses no material: the buffer is reused for a plain copy of
  // the camera image, which the combine reads as _BaseTex while it writes to the camera.
  EXPECT_EQ(f.Frame(), (V{
      "Configure: GetTemporaryRT Blur 10 960x540 depth 0",
      "Configure: GetTemporaryRT Blur 11 480x270 depth 0",
      "Configure: GetTemporaryRT Blur 12 240x135 depth 0",
      "Configure: GetTemporaryRT Blur 20 960x540 depth 0",
      "Configure: GetTemporaryRT Blur 21 480x270 depth 0",
      "Configure: GetTemporaryRT Blur 22 240x135 depth 0",
      "Configure: GetTemporaryRT prefiltered 1920x1080 depth 0",
      "bloom pass: Blit camera -> prefiltered" + M + "1",
      "bloom pass: Blit prefiltered -> Blur 10" + M + "3",
      "bloom pass: Blit Blur 10 -> Blur 11" + M + "4",
      "bloom pass: Blit Blur 11 -> Blur 12" + M + "4",
      "bloom pass: SetGlobalTexture _BaseTex = Blur 11",
      "bloom pass: Blit Blur 12 -> Blur 21" + M + "6",
      "bloom pass: SetGlobalTexture _BaseTex = Blur 10",
      "bloom pass: Blit Blur 21 -> Blur 20" + M + "6",
      "bloom pass: Blit camera -> prefiltered",
      "bloom pass: SetGlobalTexture _BaseTex = prefiltered",
      "bloom pass: Blit Blur 20 -> camera" + M + "8",
      "Frame Cleanup: ReleaseTemporaryRT Blur 10", "Frame Cleanup: ReleaseTemporaryRT Blur 20",
      "Frame Cleanup: ReleaseTemporaryRT Blur 11", "Frame Cleanup: ReleaseTemporaryRT Blur 21",
      "Frame Cleanup: ReleaseTemporaryRT Blur 12", "Frame Cleanup: ReleaseTemporaryRT Blur 22",
      "Frame Cleanup: ReleaseTemporaryRT prefiltered", "Frame Cleanup: ReleaseTemporaryRT Bloom Buffer"}));
  // Material values from the defaults: t 0.8, knee 0.40001.
  auto& mat = KinoBloom_RenderPass::Mat();
  // Stops here on a null material, since the lines below dereference it.
  ASSERT_TRUE(mat);
  EXPECT_FLOAT_EQ(mat->GetFloat("_Threshold"), 0.8f);
  // The knee is 0.8 * 0.5 + 0.00001 = 0.40001. The curve holds threshold minus knee (0.39999),
  // twice the knee, and 0.25 divided by the knee.
  glm::vec4 curve = mat->GetVector("_Curve");
  EXPECT_FLOAT_EQ(curve.x, 0.8f - 0.40001f);
  EXPECT_FLOAT_EQ(curve.y, 0.80002f);
  EXPECT_FLOAT_EQ(curve.z, 0.25f / 0.40001f);
  EXPECT_FLOAT_EQ(mat->GetFloat("_PrefilterOffs"), 0.0f);
  float logh = 2.5f + static_cast<float>(std::log2(1080.0)) - 8.0f;  // 4.5768...
  // The scale is 0.5 plus the fraction of logh, whose whole part is 4: 4.5768 gives about 1.0768.
  EXPECT_FLOAT_EQ(mat->GetFloat("_SampleScale"), logh + 0.5f - 4.0f);
  EXPECT_FLOAT_EQ(mat->GetFloat("_Intensity"), 0.8f);
}

// Odd sizes are halved with truncation: 1001x667 gives 500x333, 250x166, 125x83. For a 1x1 camera
// the first level is already 0, so neither a buffer nor a draw is expected.
TEST(KinoBloom, SizesAndFlagsTable) {
  struct Case {
    const char* name;
    int w, h;
    std::function<void(KinoBloom_RenderPass::Setting&)> set;
    V configure;  // GetTemporaryRT sizes, in order
    // Left empty where only the sizes matter; see the condition in the loop for when it is
    // compared.
    V execute;    // the "bloom pass" lines
  };
  const V sizes1080 = {"Blur 10 960x540", "Blur 11 480x270", "Blur 12 240x135", "Blur 20 960x540", "Blur 21 480x270",
                       "Blur 22 240x135", "prefiltered 1920x1080"};
  std::vector<Case> cases = {
      {"odd size", 1001, 667, [](auto&) {},
       {"Blur 10 500x333", "Blur 11 250x166", "Blur 12 125x83", "Blur 20 500x333", "Blur 21 250x166", "Blur 22 125x83",
        "prefiltered 1001x667"},
       {}},
      {"one pixel: no level has a pixel, the frame is skipped", 1, 1, [](auto&) {}, {}, {}},
      {"scale 0 acts as 1", 64, 32, [](auto& s) { s._imageScale = 0; },
       {"Blur 10 64x32", "Blur 11 32x16", "Blur 12 16x8", "Blur 20 64x32", "Blur 21 32x16", "Blur 22 16x8", "prefiltered 64x32"},
       {}},
      {"one iteration: no upsample, the combine reads level 0", 1920, 1080, [](auto& s) { s._iterations = 1; }, sizes1080,
       {"Blit camera -> prefiltered" + M + "1", "Blit prefiltered -> Blur 10" + M + "3", "Blit camera -> prefiltered",
        "SetGlobalTexture _BaseTex = prefiltered", "Blit Blur 10 -> camera" + M + "8"}},
      {"no iteration: the image is combined with itself", 1920, 1080, [](auto& s) { s._iterations = 0; }, sizes1080,
       {"Blit camera -> prefiltered" + M + "1", "Blit camera -> prefiltered", "SetGlobalTexture _BaseTex = prefiltered",
        "Blit prefiltered -> camera" + M + "8"}},
      {"low quality without anti-flicker", 1920, 1080,
       [](auto& s) {
         // With both flags off the lower pass of each pair is expected: 0, 2, 5 and 7 instead of
         // 1, 3, 6 and 8. The second downsample keeps pass 4, and the buffer sizes don't change.
         s._highQuality = false;
         s._antiFlicker = false;
         // Two iterations leave a single upsample, from Blur 11 straight into Blur 20 with Blur 10
         // as its base.
         s._iterations = 2;
       },
       sizes1080,
       {"Blit camera -> prefiltered" + M + "0", "Blit prefiltered -> Blur 10" + M + "2", "Blit Blur 10 -> Blur 11" + M + "4",
        "SetGlobalTexture _BaseTex = Blur 10", "Blit Blur 11 -> Blur 20" + M + "5", "Blit camera -> prefiltered",
        "SetGlobalTexture _BaseTex = prefiltered", "Blit Blur 20 -> camera" + M + "7"}},
      {"clean alpha first", 1920, 1080,
       [](auto& s) {
         // Adds a full-size Bloom Buffer that pass 9 fills first. The prefilter then reads it,
         // while the plain copy for the combine still comes from the camera.
         s._needCleanAlpha = true;
         s._iterations = 1;
       },
       {"Blur 10 960x540", "Blur 11 480x270", "Blur 12 240x135", "Blur 20 960x540", "Blur 21 480x270", "Blur 22 240x135",
        "Bloom Buffer 1920x1080", "prefiltered 1920x1080"},
       {"Blit camera -> Bloom Buffer" + M + "9", "Blit Bloom Buffer -> prefiltered" + M + "1",
        "Blit prefiltered -> Blur 10" + M + "3", "Blit camera -> prefiltered", "SetGlobalTexture _BaseTex = prefiltered",
        "Blit Blur 10 -> camera" + M + "8"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(c.w, c.h);
    auto* bloom = f.camera->gameObject()->AddComponent<ActiveCommonRender_KinoBloom>();
    // Must come before Frame(), which sizes the buffers from these values.
    c.set(*bloom->setting);
    auto lines = f.Frame();
    V configure;
    // Cuts "Blur 10 960x540 depth 0" down to "Blur 10 960x540", the form used in the table.
    for (auto& l : Only(lines, "Configure: GetTemporaryRT ")) configure.push_back(l.substr(0, l.find(" depth")));
    EXPECT_EQ(configure, c.configure);
    // An empty execute list counts as "not checked" unless configure is empty too. So "odd size"
    // skips the comparison, while the one-pixel case must really record no bloom line.
    if (!c.execute.empty() || c.configure.empty()) {
      EXPECT_EQ(Only(lines, "bloom pass: "), c.execute);
    }
    EXPECT_TRUE(Only(lines, "ERROR").empty());
  }
}

// The blur arrays hold kLevels entries, so a larger count has to be capped before it is used as an
// index. A setting of 7 must give the same frame as 3.
TEST(KinoBloom, IterationsAboveThreePyramidLevelsRunThree) {
  V lines[2];
  for (int i = 0; i < 2; ++i) {
    Fixture f;
    auto* bloom = f.camera->gameObject()->AddComponent<ActiveCommonRender_KinoBloom>();
    bloom->setting->_iterations = i == 0 ? 3 : 7;
    lines[i] = f.Frame();
  }
  EXPECT_EQ(lines[0], lines[1]);
}

TEST(KinoBloom, CleanAlphaRunsBeforeTheOpaquesWhileBloomKeepsItsEvent) {
  Fixture f;
  auto* bloom = f.camera->gameObject()->AddComponent<ActiveCommonRender_KinoBloom>();
  bloom->setting->_needCleanAlpha = true;
  ScriptableRenderContext ctx;
  ctx.ClearRecord();
  // Rendered directly because the test needs the buffer name of each record.
  f.pipeline.Render(ctx, {f.cam()});
  V order;
  for (auto& r : ctx.record()) {
    // Collapses a run of records from one buffer into one entry. A buffer that came back after
    // another would be listed twice, so the check below also proves that each tag ran in one
    // piece.
    if (order.empty() || order.back() != r.buffer) order.push_back(r.buffer);
  }
  V tags;
  for (auto& t : order)
    if (t == "Clean Alpha" || t == "DrawOpaqueObjects" || t == "bloom pass" || t == "DrawTransparentObjects") tags.push_back(t);
  EXPECT_EQ(tags, (V{"Clean Alpha", "DrawOpaqueObjects", "DrawTransparentObjects", "bloom pass"}));
  EXPECT_EQ(Only(ctx.RecordLines(), "Clean Alpha: "),
            (V{"BeginSample Clean Alpha", "SetViewProjectionMatrices identity",
               "DrawMesh Full Screen Triangle mat_screenCleanAlpha.mat submesh 0 pass 0", "SetViewProjectionMatrices camera",
               "EndSample Clean Alpha"}));
  EXPECT_TRUE(ctx.errors().empty());
}

TEST(KinoBloom, WithoutItsMaterialNothingIsDrawnAndTheNextFrameAsksAgain) {
  Fixture f;
  // Makes the lookup fail for the two frames that follow.
  f.materials->assets.erase("mat_screenBloom.mat");
  f.camera->gameObject()->AddComponent<ActiveCommonRender_KinoBloom>();
  EXPECT_TRUE(Only(f.Frame(), "bloom pass: ").empty());
  EXPECT_TRUE(Only(f.Frame(), "ERROR").empty());
  f.materials->assets["mat_screenBloom.mat"] = effects_test::NewMaterial("mat_screenBloom.mat", 10);
  // Eight Blits and three SetGlobalTexture lines, as in the full default frame.
  EXPECT_EQ(Only(f.Frame(), "bloom pass: ").size(), 11u);
  // One request per frame, two failed and one successful: a failed lookup is not remembered.
  EXPECT_EQ(std::count(f.materials->asked.begin(), f.materials->asked.end(), "mat_screenBloom.mat"), 3);
}

TEST(KinoBloomSetting, PropertiesClampAndConvert) {
  KinoBloom_RenderPass::Setting s;
  s.SetThresholdLinear(0.5f);
  EXPECT_NEAR(s.thresholdLinear(), 0.5f, 1e-6);
  EXPECT_NEAR(s._threshold, 0.735357f, 1e-5);  // the gamma value is stored
  // Writing the fields directly stores the negative values; it is the getters that raise them to
  // 0.
  s._threshold = -1;
  s._intensity = -2;
  EXPECT_EQ(s.thresholdGamma(), 0.0f);
  EXPECT_EQ(s.intensity(), 0.0f);
  // -0.5 only for low quality with anti-flicker.
  for (bool hq : {false, true}) {
    for (bool af : {false, true}) {
      Fixture f;
      auto* bloom = f.camera->gameObject()->AddComponent<ActiveCommonRender_KinoBloom>();
      bloom->setting->_highQuality = hq;
      bloom->setting->_antiFlicker = af;
      // A negative threshold must reach the material as 0, whatever the two quality flags are.
      bloom->setting->_threshold = -3;
      f.Frame();
      EXPECT_EQ(KinoBloom_RenderPass::Mat()->GetFloat("_PrefilterOffs"), !hq && af ? -0.5f : 0.0f);
      EXPECT_EQ(KinoBloom_RenderPass::Mat()->GetFloat("_Threshold"), 0.0f);
    }
  }
}
