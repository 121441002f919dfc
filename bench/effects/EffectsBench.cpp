// Times Common_RenderFeature::AddRenderPasses for one camera while 1, 100
// and 10,000 cameras are registered in all five registries, counting the
// allocations of those calls (there must be none), and races bloom, blur and
// depth-of-field frames on the CPU executor against a frame that makes one
// full-screen copy, in alternating rounds. Prints min/median/max of the
// ratios.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

#include "bench/BenchOptions.h"
#include "bridge/GlobalBridge.h"
#include "effects/ActiveCommonRender_KinoBloom.h"
#include "effects/ActiveCommon_BlurScreen.h"
#include "effects/ActiveCommon_DepthOfField.h"
#include "effects/Common_RenderFeature.h"
#include "platform/engine/Player.h"
#include "platform/render/CpuExecutor.h"
#include "platform/render/CpuKernels.h"
#include "platform/render/GL.h"
#include "platform/render/RenderPipeline.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// Counting replacements of the global allocation functions; GCC cannot see
// that the two are a pair and warns about malloc and free meeting new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {
using namespace Platform;
using Clock = std::chrono::steady_clock;

template <class F>
double Seconds(F&& f) {
  auto t0 = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

class Materials : public SorvaHot::IResManager {
 public:
  std::shared_ptr<Platform::Object> GetAsset(const std::string& name, SorvaHot::AssetType) override {
    if (name == "mat_screenBloom.mat") return bloom;
    if (name == "mat_screenBlur.mat") return blur;
    if (name == "mat_depthField.mat") return depth;
    if (name == "mat_screenCleanAlpha.mat") return clean;
    return nullptr;
  }
  std::shared_ptr<SorvaHot::Texture2D> GetTexture(const std::string&) override { return nullptr; }
  void Clear() override {}
  std::shared_ptr<SorvaHot::Font> PreferredFont() override { return nullptr; }
  void SetPreferredFont(std::shared_ptr<SorvaHot::Font>) override {}
  std::shared_ptr<Material> bloom = std::make_shared<Material>("mat_screenBloom.mat", CpuKernels::BloomShader());
  std::shared_ptr<Material> blur = std::make_shared<Material>("mat_screenBlur.mat", CpuKernels::BlurShader());
  std::shared_ptr<Material> depth = std::make_shared<Material>("mat_depthField.mat", CpuKernels::DepthOfFieldShader());
  std::shared_ptr<Material> clean = std::make_shared<Material>("mat_screenCleanAlpha.mat", CpuKernels::CleanAlphaShader());
};

// Empties the registries and registers the first n cameras in all five.
void RegisterCameras(const std::vector<Handle<Camera>>& cams, const std::vector<std::shared_ptr<RenderObjectsPass>>& passes,
                     std::size_t n, const std::shared_ptr<KinoBloom_RenderPass::Setting>& bloom) {
  Common_RenderFeature::Clear();
  for (std::size_t i = 0; i < n; ++i) {
    auto cam = cams[i];
    Common_RenderFeature::AddCamera_GrabScreen(cam, 500, nullptr);
    Common_RenderFeature::AddCamera_KinoBloom(cam, bloom);
    Common_RenderFeature::AddCamera_RenderObject(cam, passes[i], true);
    Common_RenderFeature::AddCamera_ScreenEffect(cam, 300, [cam](CommandBuffer&, RenderingData&, ScreenEffect_RenderPass&) {});
    Common_RenderFeature::AddCamera_WaterRefractionMask(cam, {});
  }
}

// ns per AddRenderPasses call and the allocations made by the calls.
std::pair<double, long> TimeAddRenderPasses(Common_RenderFeature& feature, ScriptableRenderer& renderer,
                                             const std::vector<Handle<Camera>>& cams, int calls) {
  RenderingData data;
  data.cameraData.camera = cams[0];
  renderer.ClearPasses();
  feature.AddRenderPasses(renderer, data);  // the pass list reaches its size
  long before = g_allocations.load();
  double s = Seconds([&] {
    for (int i = 0; i < calls; ++i) {
      data.cameraData.camera = cams[static_cast<std::size_t>(i) % cams.size()];
      renderer.ClearPasses();
      feature.AddRenderPasses(renderer, data);
    }
  });
  long allocs = g_allocations.load() - before;
  if (renderer.activePasses().size() != 5) std::fprintf(stderr, "unexpected pass count %zu\n", renderer.activePasses().size());
  return {s * 1e9 / calls, allocs};
}

// A feature whose one pass makes one full-screen copy, the reference frame.
class CopyFeature : public ScriptableRendererFeature {
  class CopyPass : public ScriptableRenderPass {
   public:
    RenderTargetHandle temp;
    RenderTargetIdentifier source;
    CopyPass() { temp.Init("copy"); }
    void OnCameraSetup(CommandBuffer&, const RenderingData& d) override { source = d.cameraData.renderer->cameraColorTarget(); }
    void Execute(ScriptableRenderContext& ctx, RenderingData& d) override {
      auto* cmd = CommandBufferPool::Get("copy");
      cmd->GetTemporaryRT(temp.id(), d.cameraData.cameraTargetDescriptor);
      cmd->Blit(source, temp.Identifier());
      cmd->ReleaseTemporaryRT(temp.id());
      ctx.ExecuteCommandBuffer(*cmd);
      CommandBufferPool::Release(cmd);
    }
  };
  CopyPass pass_;

 public:
  void Create() override {}
  void AddRenderPasses(ScriptableRenderer& r, RenderingData&) override { r.EnqueuePass(&pass_); }
};
}  // namespace

int main(int argc, char** argv) {
  SorvaBench::BenchOptions opts("Render feature and CPU effect frames", 5);
  int width = 1920, height = 1080, calls = 200000;
  opts.App().add_option("--width", width, "frame width")->check(CLI::Range(2, 8192))->capture_default_str();
  opts.App().add_option("--height", height, "frame height")->check(CLI::Range(2, 8192))->capture_default_str();
  opts.App().add_option("--calls", calls, "AddRenderPasses calls per round")->check(CLI::Range(1, 100000000))->capture_default_str();
  if (auto rc = opts.Parse(argc, argv)) return *rc;

  Player player;
  auto materials = std::make_shared<Materials>();
  SorvaHot::GlobalBridge::SetResManager(std::shared_ptr<SorvaHot::IResManager>(materials));
  int failures = 0;

  // 1. AddRenderPasses against the registry size.
  {
    Common_RenderFeature feature;
    feature.Create();
    ScriptableRenderer renderer;
    auto bloom = std::make_shared<KinoBloom_RenderPass::Setting>();
    const std::size_t counts[] = {1, 100, 10000};
    std::vector<Handle<Camera>> cams;
    std::vector<std::shared_ptr<RenderObjectsPass>> passes;
    for (std::size_t i = 0; i < counts[2]; ++i) {
      cams.emplace_back(GameObject::Create("cam")->AddComponent<Camera>());
      passes.push_back(Common_RenderFeature::BuildRenderObjectsPass(RenderObjectsSettings{}));
    }
    // Each round registers 1, 100 and 10,000 cameras in turn (the order
    // reversed every other round) and renders among the registered ones.
    std::vector<std::vector<double>> ns(3), ratio(3);
    for (int r = 0; r < opts.rounds; ++r) {
      double t[3];
      for (int step = 0; step < 3; ++step) {
        int k = r % 2 == 0 ? step : 2 - step;
        std::size_t n = counts[k];
        RegisterCameras(cams, passes, n, bloom);
        std::vector<Handle<Camera>> rendered(cams.begin(), cams.begin() + static_cast<std::ptrdiff_t>(n));
        auto [perCall, allocs] = TimeAddRenderPasses(feature, renderer, rendered, calls);
        if (allocs != 0) {
          std::printf("AddRenderPasses with %zu cameras allocated %ld times\n", n, allocs);
          ++failures;
        }
        t[k] = perCall;
      }
      for (int k = 0; k < 3; ++k) {
        ns[static_cast<std::size_t>(k)].push_back(t[k]);
        ratio[static_cast<std::size_t>(k)].push_back(t[k] / t[0]);
      }
    }
    const char* names[] = {"AddRenderPasses ns/call, 1 camera", "AddRenderPasses ns/call, 100 cameras",
                           "AddRenderPasses ns/call, 10000 cameras"};
    for (int k = 0; k < 3; ++k) SorvaBench::PrintSpread(names[k], ns[static_cast<std::size_t>(k)], "");
    SorvaBench::PrintSpread("ratio 100 cameras / 1 camera", ratio[1], "(goal: about 1)");
    SorvaBench::PrintSpread("ratio 10000 cameras / 1 camera", ratio[2], "(goal: about 1)");
    std::printf("allocations per AddRenderPasses call: %s\n", failures ? "SOME (see above)" : "0");
    Common_RenderFeature::Clear();
  }

  // 2. Effect frames on the executor against one full-screen copy.
  Screen::SetResolution(width, height);
  Image scene(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      scene.at(x, y) = glm::vec4(static_cast<float>(x % 97) / 40.0f, static_cast<float>(y % 53) / 30.0f, 0.3f, 1.0f);
  std::vector<float> depth(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 12.0f);

  struct Effect {
    const char* name;
    std::function<void(GameObject*)> add;
  };
  std::vector<Effect> effects = {
      {"bloom", [](GameObject* go) { go->AddComponent<ActiveCommonRender_KinoBloom>(); }},
      {"blur", [](GameObject* go) { go->AddComponent<ActiveCommon_BlurScreen>(); }},
      {"depth of field", [](GameObject* go) { go->AddComponent<ActiveCommon_DepthOfField>(); }},
  };
  RenderPipeline effectPipeline, copyPipeline;
  effectPipeline.renderer().AddFeature(std::make_shared<Common_RenderFeature>());
  copyPipeline.renderer().AddFeature(std::make_shared<CopyFeature>());
  for (auto& e : effects) {
    auto* go = GameObject::Create(e.name);
    Handle<Camera> cam(go->AddComponent<Camera>());
    e.add(go);
    CpuExecutor exec;
    ScriptableRenderContext ctx(false);
    ctx.SetExecutor(&exec);
    auto frame = [&](RenderPipeline& p) {
      exec.SetCameraImage(cam.id(), scene);
      exec.SetCameraDepth(cam.id(), depth);
      return Seconds([&] { p.Render(ctx, {cam}); });
    };
    frame(effectPipeline);  // warm: materials, temporaries
    frame(copyPipeline);
    std::vector<double> ratios, effectMs, copyMs;
    for (int r = 0; r < opts.rounds; ++r) {
      bool effectFirst = r % 2 == 0;
      double a = effectFirst ? frame(effectPipeline) : 0, b = frame(copyPipeline);
      if (!effectFirst) a = frame(effectPipeline);
      effectMs.push_back(a * 1e3);
      copyMs.push_back(b * 1e3);
      ratios.push_back(a / b);
    }
    if (!ctx.errors().empty()) {
      std::printf("%s: render errors, first: %s\n", e.name, ctx.errors().front().c_str());
      ++failures;
    }
    std::printf("%s at %dx%d:\n", e.name, width, height);
    SorvaBench::PrintSpread("  effect frame ms", effectMs, "");
    SorvaBench::PrintSpread("  copy frame ms", copyMs, "");
    SorvaBench::PrintSpread("  ratio effect / copy", ratios, "");
    Object::DestroyImmediate(go);
  }
  SorvaHot::GlobalBridge::SetResManager(nullptr);
  return failures ? 1 : 0;
}
