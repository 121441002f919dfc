/*
 * Drives whole frames through probe passes and compares what the context recorded, which errors it
 * kept and which events fired. A probe pass forwards the pipeline's stages to optional callbacks,
 * and a probe feature enqueues such passes for each camera. Subscriptions, the buffer pool, the
 * culling flag and the screen size are process-wide, so tests that change them put them back
 * before they end.
 */
#include "platform/render/RenderPipeline.h"

#include <gtest/gtest.h>

#include "platform/engine/Player.h"
#include "platform/render/GL.h"

using namespace Platform;

namespace {
using V = std::vector<std::string>;

// A pass that records what it is told to, at its event.
class ProbePass : public ScriptableRenderPass {
 public:
  ProbePass(std::string tag, int event) : tag_(std::move(tag)) { renderPassEvent = event; }
  // An unset callback is skipped, so a case assigns only the stages it needs.
  std::function<void(CommandBuffer&)> setup, configure, execute, cleanup;
  void OnCameraSetup(CommandBuffer& cmd, const RenderingData&) override {
    if (setup) setup(cmd);
  }
  void Configure(CommandBuffer& cmd, const RenderTextureDescriptor&) override {
    if (configure) configure(cmd);
  }
  void Execute(ScriptableRenderContext& ctx, RenderingData&) override {
    auto* cmd = CommandBufferPool::Get(tag_);
    // Recorded ahead of the callback, so each run leaves a line that Samples() can find even when
    // no execute callback is set.
    cmd->BeginSample(tag_);
    if (execute) execute(*cmd);
    ctx.ExecuteCommandBuffer(*cmd);
    CommandBufferPool::Release(cmd);
  }
  void FrameCleanup(CommandBuffer& cmd) override {
    if (cleanup) cleanup(cmd);
  }

 private:
  std::string tag_;
};

class ProbeFeature : public ScriptableRendererFeature {
 public:
  // Plain pointers: the passes live on the test's stack and must outlive every Render that uses
  // this feature.
  std::vector<ScriptableRenderPass*> passes;
  void Create() override {}
  void AddRenderPasses(ScriptableRenderer& r, RenderingData&) override {
    for (auto* p : passes) r.EnqueuePass(p);
  }
};

// The name given here is what the event test reads back through the camera's game object.
Camera* NewCamera(const char* name, float depth, CameraRenderType type = CameraRenderType::Base) {
  auto* c = GameObject::Create(name)->AddComponent<Camera>();
  c->SetDepth(depth);
  c->SetRenderType(type);
  return c;
}

// Keeps only sample and draw lines, so other recorded commands do not disturb the comparison of
// order.
V Samples(const ScriptableRenderContext& ctx) {
  V out;
  for (auto& l : ctx.RecordLines())
    if (l.find("BeginSample") != std::string::npos || l.find("DrawRenderers") != std::string::npos) out.push_back(l);
  return out;
}
}  // namespace

// Enqueued with events 600, 250, 300, 250, 500, the passes must run as b, d, c, e, a, with b ahead
// of d because it was enqueued first. The opaque draw falls between 250 and 300, the transparent
// one between 300 and 500.
TEST(RenderPipeline, PassesRunByEventStablyAroundTheBuiltInDraws) {
  Player player;
  NewCamera("main", 0);
  RenderPipeline pipeline;
  auto feature = std::make_shared<ProbeFeature>();
  ProbePass a("a600", 600), b("b250", 250), c("c300", 300), d("d250", 250), e("e500", 500);
  feature->passes = {&a, &b, &c, &d, &e};
  pipeline.renderer().AddFeature(feature);
  ScriptableRenderContext ctx;
  pipeline.Render(ctx);
  // A probe's tag shows twice in its line because it names both the buffer and the sample.
  EXPECT_EQ(Samples(ctx), (V{"b250: BeginSample b250", "d250: BeginSample d250",
                             "DrawOpaqueObjects: DrawRenderers DrawOpaqueObjects opaque mask 0xffffffff",
                             "c300: BeginSample c300",
                             "DrawTransparentObjects: DrawRenderers DrawTransparentObjects transparent mask 0xffffffff",
                             "e500: BeginSample e500", "a600: BeginSample a600"}));
  EXPECT_TRUE(ctx.errors().empty());
  EXPECT_EQ(CommandBufferPool::Outstanding(), 0);
}

// Depths -1 and 5 put early before late. The overlays ui (9) and hud (1) run in stack order, which
// shows that their depth plays no part.
TEST(RenderPipeline, BaseCamerasByDepthEachFollowedByItsStackWithEventsAroundEachCamera) {
  Player player;
  auto* late = NewCamera("late", 5);
  auto* early = NewCamera("early", -1);
  auto* ui = NewCamera("ui", 9, CameraRenderType::Overlay);
  auto* hud = NewCamera("hud", 1, CameraRenderType::Overlay);
  auto* off = NewCamera("off", 0);
  off->SetEnabled(false);
  late->cameraStack()->Add(ui);
  late->cameraStack()->Add(hud);
  early->cameraStack()->Add(off);  // disabled: skipped
  V events;
  // The handlers capture the local events list by reference, so they must be unsubscribed before
  // the test returns.
  int t1 = RenderPipelineManager::SubscribeBeginCameraRendering(
      [&](ScriptableRenderContext&, Camera& c) { events.push_back("begin " + c.gameObject()->name()); });
  int t2 = RenderPipelineManager::SubscribeEndCameraRendering(
      [&](ScriptableRenderContext&, Camera& c) { events.push_back("end " + c.gameObject()->name()); });
  RenderPipeline pipeline;
  ScriptableRenderContext ctx;
  pipeline.Render(ctx);
  EXPECT_EQ(events, (V{"begin early", "end early", "begin late", "end late", "begin ui", "end ui", "begin hud", "end hud"}));
  // Overlays draw into their base camera's target with its size.
  RenderPipelineManager::Unsubscribe(t1);
  RenderPipelineManager::Unsubscribe(t2);
  events.clear();
  // A second frame shows that both tokens really removed their handlers.
  pipeline.Render(ctx);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(RenderPipelineManager::SubscriberCount(), 0);
}

// Each case arranges one pass and lists the exact errors expected, in order; an empty list means
// the frame must raise none.
TEST(RenderContext, StrictAboutTemporariesAndPooledBuffers) {
  Player player;
  NewCamera("main", 0);
  int a = ShaderProperty::ToID("tA"), b = ShaderProperty::ToID("tB");
  // Filled by the last case and released after the loop, which brings the pool's count back to
  // balance.
  CommandBuffer* kept = nullptr;
  struct Case {
    const char* name;
    std::function<void(ProbePass&)> arrange;
    V errors;
  };
  std::vector<Case> cases = {
      {"balanced", [&](ProbePass& p) {
         p.configure = [&](CommandBuffer& c) { c.GetTemporaryRT(a, 4, 4); };
         // CheckHeld looks up temporaries only, so a camera target with id 0 passes.
         p.execute = [&](CommandBuffer& c) { c.Blit(RenderTargetIdentifier::CameraTarget(0), RenderTargetIdentifier::Temporary(a)); };
         // tB was never taken here; releasing it must not count as an error.
         p.cleanup = [&](CommandBuffer& c) { c.ReleaseTemporaryRT(a); c.ReleaseTemporaryRT(b); };
       }, {}},
      {"leak", [&](ProbePass& p) { p.configure = [&](CommandBuffer& c) { c.GetTemporaryRT(a, 4, 4); }; },
       {"temporary \"tA\" still held when the camera ended"}},
      {"read after release", [&](ProbePass& p) {
         // Take and release both happen before execute, so the read finds a table entry whose held
         // flag is already cleared.
         p.configure = [&](CommandBuffer& c) { c.GetTemporaryRT(a, 4, 4); c.ReleaseTemporaryRT(a); };
         p.execute = [&](CommandBuffer& c) { c.SetGlobalTexture(b, RenderTargetIdentifier::Temporary(a)); };
       }, {"global texture names temporary \"tA\" that is not held"}},
      {"never taken", [&](ProbePass& p) {
         // Here tB has no table entry at all, the other way for Temporary() to return nullptr.
         p.execute = [&](CommandBuffer& c) { c.Blit(RenderTargetIdentifier::Temporary(b), RenderTargetIdentifier::CameraTarget(0)); };
       }, {"blit reads temporary \"tB\" that is not held"}},
      {"taken twice and zero size", [&](ProbePass& p) {
         // Set-up runs before configure, so the second take finds tA held, and its width of 0 adds
         // another error. The single release in cleanup is enough to avoid a leak report.
         p.setup = [&](CommandBuffer& c) { c.GetTemporaryRT(a, 4, 4); };
         p.configure = [&](CommandBuffer& c) { c.GetTemporaryRT(a, 0, 4); };
         p.cleanup = [&](CommandBuffer& c) { c.ReleaseTemporaryRT(a); };
       }, {"temporary \"tA\" taken while already held", "temporary \"tA\" asked at 0x4"}},
      {"buffer kept", [&](ProbePass& p) { p.cleanup = [&](CommandBuffer&) { kept = CommandBufferPool::Get("kept"); }; },
       {"1 command buffer(s) not returned to the pool"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new pipeline and context per case keep passes, temporaries and errors from carrying over.
    RenderPipeline pipeline;
    auto feature = std::make_shared<ProbeFeature>();
    ProbePass p("p", 300);
    c.arrange(p);
    feature->passes = {&p};
    pipeline.renderer().AddFeature(feature);
    ScriptableRenderContext ctx;
    pipeline.Render(ctx);
    EXPECT_EQ(ctx.errors(), c.errors);
  }
  CommandBufferPool::Release(kept);
}

// The context reads the culling flag as each command executes, so switching it on in the begin
// event and off in the end event must mark every command in between.
TEST(RenderContext, RecordsTheCullingInversionInForce) {
  Player player;
  NewCamera("main", 0);
  int token = RenderPipelineManager::SubscribeBeginCameraRendering([](auto&, Camera&) { GL::SetInvertCulling(true); });
  int token2 = RenderPipelineManager::SubscribeEndCameraRendering([](auto&, Camera&) { GL::SetInvertCulling(false); });
  RenderPipeline pipeline;
  ScriptableRenderContext ctx;
  pipeline.Render(ctx);
  // Without this check the loop below would pass on an empty record.
  ASSERT_FALSE(ctx.record().empty());
  for (auto& r : ctx.record()) EXPECT_TRUE(r.invertCulling) << Describe(r.command);
  EXPECT_FALSE(GL::invertCulling());
  RenderPipelineManager::Unsubscribe(token);
  RenderPipelineManager::Unsubscribe(token2);
}

TEST(Camera, ComputedMatricesFollowTheScreenAndResetAfterExplicitOnes) {
  Player player;
  Screen::SetResolution(200, 100);
  auto* cam = NewCamera("c", 0);
  auto p = cam->projectionMatrix();
  // For a perspective projection this ratio is the aspect: 200 / 100 = 2.
  EXPECT_NEAR(p[1][1] / p[0][0], 2.0f, 1e-5);  // aspect 2
  // The camera has not been rotated, so the -1 shows that the view matrix negates z.
  EXPECT_EQ(cam->worldToCameraMatrix()[2][2], -1.0f);
  cam->SetProjectionMatrix(glm::mat4(2.0f));
  EXPECT_TRUE(cam->hasExplicitProjection());
  cam->ResetProjectionMatrix();
  // Exact equality is fair, as the same inputs are computed again.
  EXPECT_EQ(cam->projectionMatrix(), p);
  Screen::SetResolution(1920, 1080);
}
