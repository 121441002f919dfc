/*
 * Renders frames through a fixture and compares the recorded command lines, shader globals, layers
 * and material matrices with expected values. The depth-of-field and focus cases filter each
 * frame's lines through one helper, and the focus cases share a small two-object scene whose
 * effect starts disabled. The water case also renders through the pipeline directly, to look at
 * the matrices handed over before a camera renders. Layer names, shader globals and the set of
 * enabled waters are reached through statics, so a case depends on their state when it starts.
 */
#include <gtest/gtest.h>

#include "effects/ActiveCommon_DepthOfField.h"
#include "effects/ActiveCommon_FocusObject.h"
#include "effects/EffectsTestKit.h"
#include "effects/ShallowWater.h"
#include "platform/engine/Console.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Transform.h"

using namespace Platform;
using effects_test::Fixture;
using V = std::vector<std::string>;

namespace {
// Renders one frame and keeps the effect pass's lines in order. Error lines are kept too, so an
// unexpected error breaks the comparisons of content, count or emptiness.
V EffectLines(Fixture& f) {
  V out;
  for (auto& l : f.Frame())
    if (l.rfind("Screen Effect: ", 0) == 0 || l.rfind("ERROR", 0) == 0) out.push_back(l);
  return out;
}

// Root and child start on different layers, 3 and 5, so a change to the whole tree can be told
// from a change to the root alone. The camera starts disabled so that its enabled state shows what
// the effect did.
struct FocusScene {
  GameObject* root = GameObject::Create("hero");
  GameObject* child = GameObject::Create("sword", root);
  Camera* focusCam = GameObject::Create("focusCam")->AddComponent<Camera>();
  FocusScene() {
    root->SetLayer(3);
    child->SetLayer(5);
    focusCam->SetEnabled(false);
  }
  // A focus effect on the fixture's camera aimed at this scene, still off.
  ActiveCommon_FocusObject* Aim(Fixture& f) {
    auto* focus = f.camera->gameObject()->AddComponent<ActiveCommon_FocusObject>();
    // Switched off before the handles are set, so that a test's later SetEnabled(true) is a real
    // change and finds both in place.
    focus->SetEnabled(false);
    focus->focusGo = Handle<GameObject>(root);
    focus->focusCam = Handle<Camera>(focusCam);
    return focus;
  }
};
}  // namespace

TEST(DepthOfField, RecordsTheHalfSizeBlurAndTheComposition) {
  Fixture f;
  auto* dof = f.camera->gameObject()->AddComponent<ActiveCommon_DepthOfField>();
  const std::string B = " mat_screenBlur.mat pass ";
  // One halving gives 960x540 from 1920x1080. The camera image is copied to temp a second time
  // because the last blit reads temp while it writes to the camera.
  EXPECT_EQ(EffectLines(f), (V{"Screen Effect: GetTemporaryRT temp 960x540 depth 0", "Screen Effect: GetTemporaryRT temp2 960x540 depth 0",
                               "Screen Effect: Blit camera -> temp", "Screen Effect: Blit temp -> temp2" + B + "0",
                               "Screen Effect: Blit temp2 -> temp" + B + "1", "Screen Effect: SetGlobalTexture _BlurTex = temp2",
                               "Screen Effect: Blit camera -> temp", "Screen Effect: Blit temp -> camera mat_depthField.mat all passes"}));
  EXPECT_FLOAT_EQ(ShaderGlobals::GetFloat("_DepthFar"), 10.0f);
  EXPECT_FLOAT_EQ(ShaderGlobals::GetFloat("_DepthAperture"), 3.0f);
  // A missing asset yields -1, which fails the comparison instead of dereferencing null.
  EXPECT_FLOAT_EQ(f.materials->assets["mat_screenBlur.mat"].get() ? std::static_pointer_cast<Material>(f.materials->assets["mat_screenBlur.mat"])->GetFloat("_Offset") : -1, 0.1f);
  // A focus transform replaces the focal distance.
  auto* own = f.camera->gameObject()->AddComponent<Transform>();
  own->localPosition = {1, 2, 3};
  auto* target = GameObject::Create("target")->AddComponent<Transform>();
  // The offset from the camera is (3, 4, 0), whose length is 5; the 99 set below would show up if
  // the fixed distance were still used.
  target->localPosition = {4, 6, 3};
  dof->focusTransform = Handle<Transform>(target);
  dof->focalDistance = 99;
  // Rendered only for its side effect: the global is looked at after another frame has run.
  EffectLines(f);
  EXPECT_FLOAT_EQ(ShaderGlobals::GetFloat("_DepthFar"), 5.0f);
}

TEST(DepthOfField, NeedsBothMaterialsAndSkipsAOnePixelImage) {
  Fixture f(1, 1);
  f.camera->gameObject()->AddComponent<ActiveCommon_DepthOfField>();
  // Halving one pixel gives 1 >> 1 = 0, so not even the temporaries are requested.
  EXPECT_TRUE(EffectLines(f).empty());
  f.materials->assets.erase("mat_screenBlur.mat");
  Screen::SetResolution(64, 64);
  auto* go = GameObject::Create("c2");
  f.camera = go->AddComponent<Camera>();
  // A new component cannot be holding a blur material loaded before the asset was erased.
  go->AddComponent<ActiveCommon_DepthOfField>();
  EXPECT_TRUE(EffectLines(f).empty());
  f.materials->assets["mat_screenBlur.mat"] = effects_test::NewMaterial("mat_screenBlur.mat", 2);
  // Eight lines are the full sequence of the first depth-of-field test, so the earlier failure to
  // load did not stick.
  EXPECT_EQ(EffectLines(f).size(), 8u);  // both asked for again
}

TEST(FocusObject, MovesTheTreeToFocusSpAndBackOnlyWhenItMovedIt) {
  // The name has to exist before the effect is enabled, since that is when the tree is moved to
  // the layer.
  LayerMask::SetLayerName(12, "FocusSp");
  Fixture f;
  FocusScene s;
  auto* focus = s.Aim(f);
  focus->SetEnabled(true);
  EXPECT_EQ(s.root->layer(), 12);
  EXPECT_EQ(s.child->layer(), 12);
  EXPECT_EQ(s.focusCam->cullingMask(), 1 << 12);
  EXPECT_TRUE(s.focusCam->enabled());
  // Two temporaries, the copy in, three rounds of two passes and the copy back: 2 + 1 + 6 + 1 =
  // 10.
  EXPECT_EQ(EffectLines(f).size(), 10u);  // blur radius 0, three rounds
  focus->SetEnabled(false);
  EXPECT_EQ(s.root->layer(), 3);
  EXPECT_EQ(s.child->layer(), 3);  // the whole tree takes the root's layer
  EXPECT_FALSE(s.focusCam->enabled());

  // Enabled without a camera to focus with: nothing saved, nothing restored.
  focus->focusCam.Reset();
  // 7 differs from the 3 that the previous restore left, so a restore that walked the tree again
  // would be noticed.
  s.child->SetLayer(7);
  focus->SetEnabled(true);
  focus->SetEnabled(false);
  EXPECT_EQ(s.root->layer(), 3);
  EXPECT_EQ(s.child->layer(), 7);
}

// The root starts on layer 12, so neither switching on nor off has a layer to change, yet the
// focus camera still follows the effect both ways.
TEST(FocusObject, ARootAlreadyOnFocusSpKeepsItsTreeAsItIs) {
  LayerMask::SetLayerName(12, "FocusSp");
  Fixture f;
  FocusScene s;
  s.root->SetLayer(12);
  auto* focus = s.Aim(f);
  focus->SetEnabled(true);
  EXPECT_EQ(s.root->layer(), 12);
  EXPECT_EQ(s.child->layer(), 5);  // a tree whose root has the layer is not walked
  EXPECT_TRUE(s.focusCam->enabled());
  focus->SetEnabled(false);
  EXPECT_EQ(s.root->layer(), 12);
  EXPECT_EQ(s.child->layer(), 5);
  EXPECT_FALSE(s.focusCam->enabled());
}

// No layer is named here, so the test needs a name given by an earlier test to be gone by now.
TEST(FocusObject, RefusesWithoutTheFocusSpLayer) {
  Fixture f;
  FocusScene s;
  // Capture starts before the effect is enabled, because the message is written at that moment.
  Console::StartCapture();
  auto* focus = s.Aim(f);
  focus->SetEnabled(true);
  EXPECT_TRUE(Console::Contains("\"FocusSp\" does not exist"));
  Console::StopCapture();
  EXPECT_EQ(s.root->layer(), 3);
  EXPECT_EQ(s.child->layer(), 5);
  EXPECT_FALSE(s.focusCam->enabled());
  // Switching off after a refused start must not restore anything: no layer was saved.
  focus->SetEnabled(false);
  EXPECT_EQ(s.root->layer(), 3);
  EXPECT_EQ(s.child->layer(), 5);
}

TEST(ShallowWater, EveryCameraHandsItsMatricesToTheSharedMaterial) {
  Fixture f;
  auto mat = effects_test::NewMaterial("water", 1);
  std::vector<GameObject*> waters;
  for (const char* n : {"w1", "w2"}) {
    auto* go = GameObject::Create(n);
    go->AddComponent<MeshRenderer>()->sharedMaterial = mat;
    go->AddComponent<ShallowWater>();
    waters.push_back(go);
  }
  GameObject::Create("bare")->AddComponent<ShallowWater>();  // no renderer: skipped
  auto* noMat = GameObject::Create("nomat");
  noMat->AddComponent<MeshRenderer>();
  noMat->AddComponent<ShallowWater>();
  // Two drawable waters plus "bare" and "nomat": membership follows being enabled, not having
  // something to draw. The count also needs the set to be empty when the test starts.
  EXPECT_EQ(ShallowWater::visibles().size(), 4u);

  auto* t = f.camera->gameObject()->AddComponent<Transform>();
  t->localPosition = {0, 10, -5};
  ScriptableRenderContext ctx;
  f.pipeline.Render(ctx, {f.cam()});  // no effect registered: the event still fires
  // Multiplied in the same order as the component does it, because the next check is exact. It
  // also relies on the GPU projection conversion leaving this matrix unchanged.
  glm::mat4 vp = f.camera->projectionMatrix() * f.camera->worldToCameraMatrix();
  EXPECT_EQ(mat->GetMatrix("MatrixVP"), vp);
  // The inverse times the matrix should be the identity; rounding in the inversion calls for a
  // tolerance here.
  glm::mat4 back = mat->GetMatrix("MatrixInvVP") * vp;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(back[c][r], c == r ? 1.0f : 0.0f, 1e-4);

  // The water pass draws each water object that can be drawn.
  Common_RenderFeature::AddCamera_WaterRefractionMask(f.cam(), {});
  EXPECT_EQ(ctx.errors(), V{});
  auto lines = f.Frame();
  V water;
  for (auto& l : lines)
    if (l.rfind("RefractionMaskPass: ", 0) == 0) water.push_back(l);
  // Four waters are in the set but only two have a material, and they are drawn in the order they
  // were enabled.
  EXPECT_EQ(water, (V{"RefractionMaskPass: DrawRenderer w1 water submesh 0 pass 0",
                      "RefractionMaskPass: DrawRenderer w2 water submesh 0 pass 0"}));
  // Compared as a difference, so other subscribers do not matter.
  const int subscribed = RenderPipelineManager::SubscriberCount();
  waters[0]->GetComponent<ShallowWater>()->SetEnabled(false);
  EXPECT_EQ(ShallowWater::visibles().size(), 3u);
  // Disabled waters leave the event: their material keeps the matrices of
  // the last camera that rendered while one was enabled.
  waters[1]->GetComponent<ShallowWater>()->SetEnabled(false);
  EXPECT_EQ(RenderPipelineManager::SubscriberCount(), subscribed - 2);
  const glm::mat4 last = mat->GetMatrix("MatrixVP");
  // Moving the camera changes its view matrix, so a water still subscribed would overwrite the
  // saved value. "bare" and "nomat" stay subscribed but have no material to write to.
  t->localPosition = {3, 1, -8};
  ScriptableRenderContext later;
  f.pipeline.Render(later, {f.cam()});
  EXPECT_EQ(mat->GetMatrix("MatrixVP"), last);
}
