/*
 * Tests the CPU executor from end to end: a script of commands runs inside a real pipeline frame,
 * and the camera image it leaves is compared with values worked out by hand. Rig wires player,
 * pipeline, feature, context and executor together, and its Render stores the script, draws one
 * frame and returns the image. Tests set the camera image first, because the scripts read it or
 * draw over it. The last test leaves the executor aside and sends an image through a PNG file and
 * back.
 */
#include "platform/render/CpuExecutor.h"

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "platform/engine/Player.h"
#include "platform/render/CpuKernels.h"
#include "platform/render/GL.h"
#include "platform/render/RenderPipeline.h"

using namespace Platform;

namespace {
const int kScale = ShaderProperty::ToID("_Scale");
const int kBias = ShaderProperty::ToID("_Bias");
const int kBase = ShaderProperty::ToID("_ProbeBase");

// Probe kernels of known algebra: pass 0 s * _Scale + _Bias, pass 1 the
// source plus the global texture "_ProbeBase".
void Probe(const KernelInput& in) {
  for (int y = 0; y < in.dest.height(); ++y)
    for (int x = 0; x < in.dest.width(); ++x) {
      float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(in.dest.width());
      float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(in.dest.height());
      glm::vec4 s = in.source.Sample(u, v);
      // Without a _Scale value Float gives 0, and pass 0 then writes the bias alone.
      in.dest.at(x, y) = in.pass == 0 ? s * in.Float(kScale) + in.Vector(kBias) : s + in.Texture(kBase).Sample(u, v);
    }
}

// Kernels are found by shader name, so the name here must equal the one Rig registers.
std::shared_ptr<Material> ProbeMaterial() {
  auto info = std::make_shared<ShaderInfo>();
  info->name = "Test/Probe";
  info->passCount = 2;
  auto m = std::make_shared<Material>("probe", info);
  m->SetFloat(kScale, 2.0f);
  m->SetVector(kBias, glm::vec4(1.0f, 0.0f, -1.0f, 0.5f));
  return m;
}

// A pass that records what the test gives it, at execute.
class ScriptPass : public ScriptableRenderPass {
 public:
  std::function<void(CommandBuffer&)> script;
  void Execute(ScriptableRenderContext& ctx, RenderingData&) override {
    auto* cmd = CommandBufferPool::Get("script");
    // The script runs only now, inside the frame, so what it captures by reference must still be
    // alive.
    script(*cmd);
    ctx.ExecuteCommandBuffer(*cmd);
    CommandBufferPool::Release(cmd);
  }
};
class ScriptFeature : public ScriptableRendererFeature {
 public:
  // EnqueuePass takes this member's address, so the feature must outlive the frame.
  ScriptPass pass;
  void Create() override {}
  void AddRenderPasses(ScriptableRenderer& r, RenderingData&) override { r.EnqueuePass(&pass); }
};

// Members are destroyed in reverse order, so ctx goes before the exec it points to.
struct Rig {
  Player player;
  RenderPipeline pipeline;
  std::shared_ptr<ScriptFeature> feature = std::make_shared<ScriptFeature>();
  Camera* camera;
  CpuExecutor exec;
  ScriptableRenderContext ctx;
  Rig(int w, int h) {
    Screen::SetResolution(w, h);
    CpuExecutor::RegisterKernel("Test/Probe", Probe);
    pipeline.renderer().AddFeature(feature);
    camera = GameObject::Create("cam")->AddComponent<Camera>();
    ctx.SetExecutor(&exec);
  }
  // Screen is process-wide, so the default size is put back for the tests that follow.
  ~Rig() { Screen::SetResolution(1920, 1080); }
  // Red holds x and green holds y, so a shifted or swapped pixel shows in its own value.
  Image Ramp() const {
    Image img(camera->pixelWidth(), camera->pixelHeight());
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) img.at(x, y) = glm::vec4(static_cast<float>(x), static_cast<float>(y), 0.25f, 1.0f);
    return img;
  }
  // The reference is to an image the executor owns, so compare it before setting a new camera
  // image or rendering again.
  const Image& Render(std::function<void(CommandBuffer&)> script) {
    feature->pass.script = std::move(script);
    pipeline.Render(ctx, {Handle<Camera>(camera)});
    return *exec.CameraImage(camera->GetInstanceID());
  }
};
}  // namespace

// Pixel (3, 1) starts as (3, 1, 0.25, 1). Pass 0 makes it (7, 2, -0.5, 2.5), and pass 1 adds the
// copy kept in t, which gives (10, 3, -0.25, 3.5).
TEST(CpuExecutor, ProbeAlgebraThroughCopiesPassesAndGlobals) {
  Rig rig(4, 2);
  auto probe = ProbeMaterial();
  int t = ShaderProperty::ToID("t");
  rig.exec.SetCameraImage(rig.camera->GetInstanceID(), rig.Ramp());
  auto camTarget = RenderTargetIdentifier::CameraTarget(rig.camera->GetInstanceID());
  const Image& out = rig.Render([&](CommandBuffer& c) {
    c.GetTemporaryRT(t, 4, 2);
    c.Blit(camTarget, RenderTargetIdentifier::Temporary(t));                  // exact copy
    c.Blit(RenderTargetIdentifier::Temporary(t), camTarget, probe, 0);        // 2s + bias
    // t still holds the first image, and it must stay held until pass 1 has read it through the
    // global.
    c.SetGlobalTexture(kBase, RenderTargetIdentifier::Temporary(t));
    c.Blit(camTarget, camTarget, probe, 1);                                   // reads a copy of itself
    c.ReleaseTemporaryRT(t);
  });
  EXPECT_TRUE(rig.ctx.errors().empty());
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      glm::vec4 s(static_cast<float>(x), static_cast<float>(y), 0.25f, 1.0f);
      EXPECT_EQ(out.at(x, y), s * 2.0f + glm::vec4(1, 0, -1, 0.5f) + s) << x << "," << y;
    }
}

// A pixel of the 2 by 2 target covers a 2 by 2 block: columns 0 and 1 average to 0.5, columns 2
// and 3 to 2.5, and the rows likewise.
TEST(CpuExecutor, HalvingCopyAveragesBlocksAndALeftTemporaryIsReported) {
  Rig rig(4, 4);
  rig.exec.SetCameraImage(rig.camera->GetInstanceID(), rig.Ramp());
  int half = ShaderProperty::ToID("half");
  auto camTarget = RenderTargetIdentifier::CameraTarget(rig.camera->GetInstanceID());
  rig.Render([&](CommandBuffer& c) {
    c.GetTemporaryRT(half, 2, 2);
    c.Blit(camTarget, RenderTargetIdentifier::Temporary(half));
    c.SetGlobalTexture(kBase, RenderTargetIdentifier::Temporary(half));
  });
  // The temporary was released by nobody: the strict context reports it.
  ASSERT_EQ(rig.ctx.errors().size(), 1u);
  const Image* h = rig.exec.TemporaryImage(half);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->at(0, 0), glm::vec4(0.5f, 0.5f, 0.25f, 1.0f));
  EXPECT_EQ(h->at(1, 1), glm::vec4(2.5f, 2.5f, 0.25f, 1.0f));
}

TEST(CpuExecutor, ReadingAReleasedTemporaryIsAnErrorAndDrawsNothing) {
  Rig rig(2, 2);
  rig.exec.SetCameraImage(rig.camera->GetInstanceID(), Image(2, 2, glm::vec4(0.5f)));
  int t = ShaderProperty::ToID("gone");
  auto camTarget = RenderTargetIdentifier::CameraTarget(rig.camera->GetInstanceID());
  const Image& out = rig.Render([&](CommandBuffer& c) {
    c.GetTemporaryRT(t, 2, 2);
    c.ReleaseTemporaryRT(t);
    c.Blit(RenderTargetIdentifier::Temporary(t), camTarget);
  });
  EXPECT_EQ(rig.ctx.errors(), (std::vector<std::string>{"blit reads temporary \"gone\" that is not held",
                                                        "blit gone -> camera has no image to read"}));
  EXPECT_EQ(out.at(1, 1), glm::vec4(0.5f));
}

// The long edge lies on x + y = 2 and touches the clip square only at its corner (1, 1), so the
// whole square is covered. Alpha starts at 0 and the kernel sets it to 1, which marks the pixels
// that were drawn.
TEST(CpuExecutor, FullScreenTriangleCoversEveryPixel) {
  Rig rig(7, 3);
  Image start(7, 3, glm::vec4(0.2f, 0.4f, 0.6f, 0.0f));
  rig.exec.SetCameraImage(rig.camera->GetInstanceID(), start);
  auto mesh = std::make_shared<Mesh>();
  mesh->SetVertices({{-1, -1, 0}, {-1, 3, 0}, {3, -1, 0}});
  mesh->SetTriangles({0, 1, 2}, 0);
  auto mat = std::make_shared<Material>("clean", CpuKernels::CleanAlphaShader());
  const Image& out = rig.Render([&](CommandBuffer& c) {
    c.SetViewProjectionMatrices(glm::mat4(1), glm::mat4(1));
    c.DrawMesh(mesh, glm::mat4(1), mat, 0, 0);
  });
  for (auto& p : out.pixels()) EXPECT_EQ(p, glm::vec4(0.2f, 0.4f, 0.6f, 1.0f));
  // A triangle over the left half only.
  rig.exec.SetCameraImage(rig.camera->GetInstanceID(), start);
  // The slanted edge now runs from (0, -1) to (-1, 3). Pixel (0, 2) has its centre near (-0.86,
  // 0.67), left of the edge at x = -0.42, while pixel (6, 0) lies at x = 0.86, outside.
  mesh->SetVertices({{-1, -1, 0}, {-1, 3, 0}, {0, -1, 0}});
  const Image& half = rig.Render([&](CommandBuffer& c) {
    c.SetViewProjectionMatrices(glm::mat4(1), glm::mat4(1));
    c.DrawMesh(mesh, glm::mat4(1), mat, 0, 0);
  });
  EXPECT_EQ(half.at(0, 2).a, 1.0f);
  EXPECT_EQ(half.at(6, 0).a, 0.0f);
}

TEST(Image, PngWrittenByLibpngReadsBackThroughStb) {
  Image img(3, 2);
  img.at(0, 0) = {1, 0, 0, 1};      // bottom-left
  img.at(2, 1) = {0, 0.5f, 2, 0.25f};  // top-right, blue clamped
  auto path = std::filesystem::temp_directory_path() / ("sorva_png_" + std::to_string(::getpid()) + ".png");
  std::string err;
  ASSERT_TRUE(img.WritePng(path.string(), &err)) << err;
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(path.string().c_str(), &w, &h, &n, 4);
  ASSERT_TRUE(px);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  // Row 0 of the loaded file is the top one, so image pixel (0, 0) is found at (0, 1).
  auto at = [&](int x, int y, int c) { return static_cast<int>(px[(y * w + x) * 4 + c]); };
  EXPECT_EQ((std::vector<int>{at(0, 1, 0), at(0, 1, 1), at(0, 1, 2), at(0, 1, 3)}), (std::vector<int>{255, 0, 0, 255}));
  // 0.5 x 255 = 127.5 rounds to 128, and 0.25 x 255 = 63.75 rounds to 64.
  EXPECT_EQ((std::vector<int>{at(2, 0, 0), at(2, 0, 1), at(2, 0, 2), at(2, 0, 3)}), (std::vector<int>{0, 128, 255, 64}));
  stbi_image_free(px);
  std::filesystem::remove(path);
  EXPECT_FALSE(img.WritePng("/nonexistent-dir/x.png", &err));
}
