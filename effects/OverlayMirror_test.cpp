#include <gtest/gtest.h>

#include "base/RuntimeData.h"
#include "bridge/GlobalBridge.h"
#include "effects/CameraCtrl_OverLay.h"
#include "effects/EffectsTestKit.h"
#include "effects/MirrorFlipCamera.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWidget.h"
#include "startup/HybridStart.h"

#include <nlohmann/json.hpp>

using namespace Platform;
using SorvaHot::GlobalBridge;
using effects_test::Fixture;

namespace {
// A start scene of its own with the start-up driver as the camera manager,
// as during a launch: the driver's base camera holds the stack. The driver
// stays disabled, so its start-up routine never runs; the hook registry
// reaches it all the same.
struct StartScene {
  Handle<GameObject> root;
  Camera* base = nullptr;
  explicit StartScene(const std::string& name) {
    SorvaHybrid::HybridStart::RegisterComponent();
    const nlohmann::json scene = {
        {"name", name},
        {"components",
         {{{"type", "HybridStart"}, {"enabled", false}, {"fields", {{"_baseCameraData", {{"$ref", "base"}}}}}}}},
        {"children", {{{"name", name + " camera"}, {"components", {{{"type", "Camera"}, {"id", "base"}}}}}}}};
    std::string error;
    root = TemplateLoader::Instantiate(scene, nullptr, &error);
    EXPECT_TRUE(root) << error;
    if (!root) return;
    base = GameObject::Find(name + " camera")->GetComponent<Camera>();
    GlobalBridge::SetCameraManager(SorvaHot::Owner(root->GetComponent<SorvaHybrid::HybridStart>()));
  }
  ~StartScene() { GlobalBridge::SetCameraManager(nullptr); }
};

CameraCtrl_OverLay* Overlay(const char* name, float depth) {
  auto* go = GameObject::Create(name);
  go->AddComponent<Camera>()->SetDepth(depth);
  return go->AddComponent<CameraCtrl_OverLay>();
}
// The right-to-left flag as the hot-update side keeps it: a value behind
// the bridge's getter and setter.
struct ArabFlag {
  bool value = false;
  ArabFlag() {
    GlobalBridge::ArabDisplay.SetData([this] { return value; }, [this](bool v) { value = v; });
  }
  ~ArabFlag() { GlobalBridge::ArabDisplay.SetData(nullptr, nullptr); }
};

std::vector<std::string> Names(const CameraStack& s) {
  std::vector<std::string> out;
  for (auto& c : s) out.push_back(c ? c->gameObject()->name() : "gone");
  return out;
}
}  // namespace

TEST(CameraCtrl_OverLay, JoinsTheCurrentStackByDepthAndLeavesItWhenDestroyed) {
  Fixture f;
  StartScene start("Start");
  ASSERT_TRUE(start.base);
  auto* hud = Overlay("hud", 5);
  auto* ui = Overlay("ui", 1);
  auto* top = Overlay("top", 9);
  EXPECT_EQ(hud->camera()->renderType(), CameraRenderType::Overlay);
  EXPECT_EQ(Names(*start.base->cameraStack()), (std::vector<std::string>{"ui", "hud", "top"}));
  EXPECT_EQ(hud->stack(), start.base->cameraStack());

  // Disabling leaves the camera where it is; Refresh moves it.
  hud->SetEnabled(false);
  EXPECT_EQ(start.base->cameraStack()->size(), 3u);
  hud->camera()->SetDepth(10);
  hud->Refresh();
  EXPECT_EQ(Names(*start.base->cameraStack()), (std::vector<std::string>{"ui", "top", "hud"}));

  Object::Destroy(ui->gameObject());
  f.player.Step();
  EXPECT_EQ(Names(*start.base->cameraStack()), (std::vector<std::string>{"top", "hud"}));
  (void)top;
}

// A new manager installed: Refresh takes the camera out of the stack it
// joined and puts it into the new manager's; destroying it then leaves the
// new stack only.
TEST(CameraCtrl_OverLay, RefreshMovesTheCameraBetweenManagers) {
  Fixture f;
  auto first = std::make_unique<StartScene>("First");
  ASSERT_TRUE(first->base);
  auto* hud = Overlay("hud", 5);
  auto* ui = Overlay("ui", 1);
  EXPECT_EQ(Names(*first->base->cameraStack()), (std::vector<std::string>{"ui", "hud"}));
  StartScene second("Second");
  ASSERT_TRUE(second.base);
  hud->Refresh();
  EXPECT_EQ(Names(*first->base->cameraStack()), (std::vector<std::string>{"ui"}));
  EXPECT_EQ(Names(*second.base->cameraStack()), (std::vector<std::string>{"hud"}));
  EXPECT_EQ(hud->stack(), second.base->cameraStack());
  Object::Destroy(hud->gameObject());
  f.player.Step();
  EXPECT_TRUE(second.base->cameraStack()->empty());
  EXPECT_EQ(Names(*first->base->cameraStack()), (std::vector<std::string>{"ui"}));
  (void)ui;
}

TEST(CameraCtrl_OverLay, WithoutAManagerTheCameraJoinsNoStack) {
  Fixture f;
  auto* lone = Overlay("lone", 1);
  EXPECT_EQ(lone->stack(), nullptr);
  EXPECT_EQ(lone->camera()->renderType(), CameraRenderType::Overlay);
  Object::Destroy(lone->gameObject());
  f.player.Step();
  EXPECT_TRUE(f.camera->cameraStack()->empty());
}

TEST(MirrorFlipCamera, MirrorsWhileTheFlagIsOnAndRestoresOnceAfter) {
  Fixture f;
  ArabFlag arab;
  auto* other = GameObject::Create("other")->AddComponent<Camera>();
  other->SetDepth(1);
  auto* mirror = f.camera->gameObject()->AddComponent<MirrorFlipCamera>();
  const glm::mat4 computed = f.camera->projectionMatrix();
  const glm::mat4 flipped = computed * glm::scale(glm::mat4(1.0f), glm::vec3(-1, 1, 1));
  auto frame = [&] {
    ScriptableRenderContext ctx;
    f.pipeline.Render(ctx, {f.cam(), Handle<Camera>(other)});
    std::map<ObjectId, std::set<bool>> inverted;
    for (auto& r : ctx.record()) inverted[r.camera].insert(r.invertCulling);
    return inverted;
  };

  auto off = frame();
  EXPECT_EQ(off[f.camera->GetInstanceID()], std::set<bool>{false});
  EXPECT_FALSE(f.camera->hasExplicitProjection());

  GlobalBridge::SetLua_ArabDisplay(true);
  auto on = frame();
  EXPECT_EQ(on[f.camera->GetInstanceID()], std::set<bool>{true});
  EXPECT_EQ(on[other->GetInstanceID()], std::set<bool>{false});  // only its own camera
  EXPECT_EQ(f.camera->projectionMatrix(), flipped);
  frame();  // rebuilt from the computed projection, not flipped twice
  EXPECT_EQ(f.camera->projectionMatrix(), flipped);
  EXPECT_FALSE(GL::invertCulling());

  GlobalBridge::SetLua_ArabDisplay(false);
  frame();
  EXPECT_EQ(f.camera->projectionMatrix(), computed);
  EXPECT_TRUE(f.camera->hasExplicitProjection());  // set to the value of that moment

  // flipHorizontal off: the flag alone does not mirror.
  mirror->flipHorizontal = false;
  GlobalBridge::SetLua_ArabDisplay(true);
  EXPECT_EQ(frame()[f.camera->GetInstanceID()], std::set<bool>{false});
  GlobalBridge::SetLua_ArabDisplay(false);
}

TEST(MirrorFlipCamera, DisablingAMirroredCameraRestoresItAtOnce) {
  Fixture f;
  ArabFlag arab;
  auto* mirror = f.camera->gameObject()->AddComponent<MirrorFlipCamera>();
  const glm::mat4 computed = f.camera->projectionMatrix();
  GlobalBridge::SetLua_ArabDisplay(true);
  // Stop in the middle of the camera's rendering, culling still inverted.
  int token = RenderPipelineManager::SubscribeBeginCameraRendering([&](auto&, Camera&) { mirror->SetEnabled(false); });
  ScriptableRenderContext ctx;
  f.pipeline.Render(ctx, {f.cam()});
  RenderPipelineManager::Unsubscribe(token);
  EXPECT_FALSE(GL::invertCulling());
  EXPECT_FALSE(f.camera->hasExplicitProjection());
  EXPECT_EQ(f.camera->projectionMatrix(), computed);
  // Disabled and not mirrored: nothing to restore, nothing touched.
  f.camera->SetProjectionMatrix(glm::mat4(3.0f));
  mirror->SetEnabled(true);
  GlobalBridge::SetLua_ArabDisplay(false);
  mirror->SetEnabled(false);
  EXPECT_EQ(f.camera->projectionMatrix(), glm::mat4(3.0f));
}

TEST(MirrorFlipCamera, UICamerasGetOneWhenArabicIsSupportedAndLabelsMirrorWithTheFlag) {
  Fixture f;
  ArabFlag arab;
  MirrorFlipCamera::InstallUIHooks();
  for (bool support : {false, true}) {
    Resources::Install("RuntimeData", support ? R"({"_supportArab": true})" : R"({"_supportArab": false})");
    SorvaBuild::RuntimeData::Unload();
    auto* go = GameObject::Create("uiCam");
    go->AddComponent<UICamera>();
    EXPECT_EQ(go->GetComponent<MirrorFlipCamera>() != nullptr, support);
  }
  UIFont::SetFontPath("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
  auto* label = GameObject::Create("label")->AddComponent<UILabel>();
  label->SetText("abc");
  label->alignment = UIAlignment::Center;
  label->pivot = UIPivot::Center;  // whole label, o = 0
  UIGeometry plain, mirrored;
  label->Fill(plain);
  GlobalBridge::SetLua_ArabDisplay(true);
  label->Fill(mirrored);
  GlobalBridge::SetLua_ArabDisplay(false);
  ASSERT_EQ(plain.verts.size(), mirrored.verts.size());
  ASSERT_FALSE(plain.verts.empty());
  for (std::size_t i = 0; i < plain.verts.size(); ++i) EXPECT_FLOAT_EQ(mirrored.verts[i].x, -plain.verts[i].x);
}
