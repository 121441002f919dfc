/*
 * Drives the render feature and the camera effect components through a test pipeline and compares
 * the recorded order, sizes and commands with the expected ones. The first tests call the static
 * registration functions directly; later ones go through components, which register themselves
 * when enabled, and through templates that create such components. Passes renders one frame and
 * reduces the record to buffer tags, while tests that need single commands read the record's
 * lines. The registries are static and shared by all tests, so several tests call Clear or remove
 * their entries themselves.
 */
#include "effects/Common_RenderFeature.h"

#include <gtest/gtest.h>

#include "effects/ActiveCommonRender_GrabScreen.h"
#include "effects/ActiveCommonRender_KinoBloom.h"
#include "effects/ActiveCommonRender_RenderObject.h"
#include "effects/ActiveCommonRender_RenderObject_ScreenBlur.h"
#include "effects/ActiveCommonRender_SimpleScreen.h"
#include "effects/ActiveCommonRender_WaterRefractionMask.h"
#include "effects/ActiveCommon_BlurScreen.h"
#include "effects/ActiveCommon_DepthOfField.h"
#include "effects/ActiveCommon_FocusObject.h"
#include "platform/engine/Template.h"
#include "effects/EffectsTestKit.h"
#include "effects/ShallowWater.h"
#include "platform/render/MeshRenderer.h"

using namespace Platform;
using effects_test::Fixture;
using V = std::vector<std::string>;

namespace {
// The tags of the buffers that ran for the camera, in order, without the
// renderer's own steps.
V Passes(Fixture& f) {
  ScriptableRenderContext ctx;
  f.pipeline.Render(ctx, {f.cam()});
  V tags;
  for (auto& r : ctx.record()) {
    if (r.buffer == "Configure" || r.buffer == "Frame Cleanup" || r.buffer == "Camera Setup" ||
        r.buffer.rfind("Draw", 0) == 0)
      continue;
    // Neighbouring records from the same buffer count once, so a pass with six commands gives one
    // tag, while a tag that returns after another buffer is listed again.
    if (tags.empty() || tags.back() != r.buffer) tags.push_back(r.buffer);
  }
  EXPECT_TRUE(ctx.errors().empty());
  return tags;
}

// A screen effect that leaves its tag in the command buffer and, once log is set, writes down each
// OnAddCamera and OnRemoveCamera call. The log is not owned; it starts as null, so the
// registration that happens inside AddComponent is not logged.
class Probe : public ActiveCommonRender_ScreenEffect {
 public:
  SORVA_COMPONENT(Probe)
  std::string tag = "probe";
  V* log = nullptr;
  void RenderAction(CommandBuffer& cmd, RenderingData&, ScreenEffect_RenderPass&) override { cmd.BeginSample(tag); }

 protected:
  void OnAddCamera() override {
    if (log) log->push_back(tag + " added");
  }
  void OnRemoveCamera() override {
    if (log) log->push_back(tag + " removed");
  }
};
}  // namespace

namespace {
// Puts a mesh with ShallowWater into the scene; the tests that expect "RefractionMaskPass" call
// this first. The material is set before ShallowWater is added, so the component meets a renderer
// that already has one.
void AddWater() {
  auto* go = GameObject::Create("water");
  auto* r = go->AddComponent<MeshRenderer>();
  r->sharedMaterial = effects_test::NewMaterial("water", 1);
  go->AddComponent<ShallowWater>();
}
}  // namespace

TEST(Common_RenderFeature, RegistrySequences) {
  Fixture f;
  AddWater();
  auto cam = f.cam();
  RenderObjectsSettings settings;
  settings.passTag = "Mine";
  settings.Event = 450;
  Common_RenderFeature::AddCamera_GrabScreen(cam, 300, &settings);
  EXPECT_EQ(settings.passTag, "GrabRenderPass");  // written on the caller's record
  // The grab runs at 300 and its render-objects pass at 450, the Event of the settings, hence this
  // order.
  EXPECT_EQ(Passes(f), (V{"grab pass", "GrabRenderPass"}));

  // The last registration wins; grab entries are snapshots.
  Common_RenderFeature::AddCamera_GrabScreen(cam, 600, nullptr);
  // The new entry was made without settings, so the render-objects pass of the first entry is gone
  // along with its event 300.
  EXPECT_EQ(Passes(f), (V{"grab pass"}));

  auto a = Common_RenderFeature::BuildRenderObjectsPass(settings);
  Common_RenderFeature::AddCamera_RenderObject(cam, a, true);
  Common_RenderFeature::AddCamera_RenderObject(cam, a, true);  // one copy kept
  ASSERT_NE(Common_RenderFeature::RenderObjectsOf(cam), nullptr);
  EXPECT_EQ(Common_RenderFeature::RenderObjectsOf(cam)->size(), 1u);
  Common_RenderFeature::AddCamera_RenderObject(cam, a, false);
  ASSERT_NE(Common_RenderFeature::RenderObjectsOf(cam), nullptr);  // the empty list stays
  EXPECT_TRUE(Common_RenderFeature::RenderObjectsOf(cam)->empty());
  Common_RenderFeature::AddCamera_RenderObject(cam, a, false);  // absent: nothing changes

  // Water at its own event, before the grab at 600.
  Common_RenderFeature::AddCamera_WaterRefractionMask(cam, {});
  EXPECT_EQ(Passes(f), (V{"RefractionMaskPass", "grab pass"}));

  // A screen-effect entry without an action is skipped.
  Common_RenderFeature::AddCamera_ScreenEffect(cam, 300, nullptr);
  EXPECT_EQ(Passes(f), (V{"RefractionMaskPass", "grab pass"}));

  // Removals by camera alone; removing what is absent changes nothing.
  Common_RenderFeature::RemoveCamera_GrabScreen(cam);
  Common_RenderFeature::RemoveCamera_GrabScreen(cam);
  Common_RenderFeature::RemoveCamera_KinoBloom(cam);
  EXPECT_EQ(Passes(f), (V{"RefractionMaskPass"}));
  // This erases the camera's whole list, so the lookup gives nullptr again; taking out the last
  // pass above left an empty list instead.
  Common_RenderFeature::RemoveCamera_RenderObject(cam);
  EXPECT_EQ(Common_RenderFeature::RenderObjectsOf(cam), nullptr);

  Common_RenderFeature::Clear();
  EXPECT_TRUE(Passes(f).empty());
}

// Screen effect and water at the same event run in the walk's order.
TEST(Common_RenderFeature, AtOneEventTheScreenEffectRunsBeforeTheWater) {
  Fixture f;
  AddWater();
  auto cam = f.cam();
  // Both entries use event 300, so the event cannot decide. The screen effect comes first because
  // AddRenderPasses enqueues it before the water mask, although the water is registered first
  // here.
  Common_RenderFeature::AddCamera_WaterRefractionMask(cam, {});  // event 300
  Common_RenderFeature::AddCamera_ScreenEffect(cam, 300, [](CommandBuffer& cmd, RenderingData&, ScreenEffect_RenderPass&) {
    cmd.BeginSample("effect");
  });
  EXPECT_EQ(Passes(f), (V{"Screen Effect", "RefractionMaskPass"}));
  Common_RenderFeature::Clear();
}

TEST(Common_RenderFeature, ClearEmptiesAllFiveRegistries) {
  Fixture f;
  AddWater();
  auto cam = f.cam();
  Common_RenderFeature::AddCamera_GrabScreen(cam, 500, nullptr);
  Common_RenderFeature::AddCamera_KinoBloom(cam, std::make_shared<KinoBloom_RenderPass::Setting>());
  Common_RenderFeature::AddCamera_RenderObject(cam, Common_RenderFeature::BuildRenderObjectsPass({}), true);
  Common_RenderFeature::AddCamera_ScreenEffect(cam, 500, [](CommandBuffer&, RenderingData&, ScreenEffect_RenderPass&) {});
  Common_RenderFeature::AddCamera_WaterRefractionMask(cam, {});
  Common_RenderFeature::Clear();
  // Four registries can be counted directly; the render-objects registry is private, so
  // RenderObjectsOf returning nullptr stands for it.
  EXPECT_EQ(Common_RenderFeature::cam2GrabScreen().size(), 0u);
  EXPECT_EQ(Common_RenderFeature::cam2KinoBloom().size(), 0u);
  EXPECT_EQ(Common_RenderFeature::RenderObjectsOf(cam), nullptr);
  EXPECT_EQ(Common_RenderFeature::cam2ScreenEffect().size(), 0u);
  EXPECT_EQ(Common_RenderFeature::cam2WaterRefractionMask().size(), 0u);
  EXPECT_TRUE(Passes(f).empty());
}

TEST(Common_RenderFeature, EntriesOutliveTheirCameraAndAreKeyedByHandle) {
  Fixture f;
  auto* other = GameObject::Create("other")->AddComponent<Camera>();
  Handle<Camera> otherCam(other);
  Common_RenderFeature::AddCamera_WaterRefractionMask(otherCam, {});
  // The step gives the destruction a frame to take effect. The handle still carries the camera's
  // id afterwards, and that id is all that Contains and Remove use.
  Object::Destroy(other->gameObject());
  f.player.Step();
  EXPECT_TRUE(Common_RenderFeature::cam2WaterRefractionMask().Contains(otherCam));
  // A new camera never takes over a destroyed camera's entry.
  auto* fresh = GameObject::Create("fresh")->AddComponent<Camera>();
  // The new camera has an id of its own, so a lookup by id finds nothing, even if the object were
  // placed at the old address.
  EXPECT_FALSE(Common_RenderFeature::cam2WaterRefractionMask().Contains(Handle<Camera>(fresh)));
  Common_RenderFeature::RemoveCamera_WaterRefractionMask(otherCam);
  EXPECT_EQ(Common_RenderFeature::cam2WaterRefractionMask().size(), 0u);
}

TEST(CameraEffectComponents, RegistrationFollowsTheEnabledState) {
  Fixture f;
  AddWater();
  auto* go = f.camera->gameObject();
  auto* grab = go->AddComponent<ActiveCommonRender_GrabScreen>();
  auto* bloom = go->AddComponent<ActiveCommonRender_KinoBloom>();
  auto* water = go->AddComponent<ActiveCommonRender_WaterRefractionMask>();
  EXPECT_EQ(Passes(f), (V{"RefractionMaskPass", "grab pass", "bloom pass"}));

  // The bloom entry is the component's live setting.
  bloom->setting->rpEvent = 250;
  // The registry holds the same Setting object as the component, so event 250 counts without
  // registering again and puts the bloom ahead of the other two.
  EXPECT_EQ(Passes(f), (V{"bloom pass", "RefractionMaskPass", "grab pass"}));
  // Grab and water take their values when enabled.
  grab->grabPassEvent = 100;
  water->setting.passEvent = 700;
  // Nothing moves yet: the entries still hold the events copied when the two components were
  // enabled.
  EXPECT_EQ(Passes(f), (V{"bloom pass", "RefractionMaskPass", "grab pass"}));
  grab->SetEnabled(false);
  grab->SetEnabled(true);
  water->SetEnabled(false);
  water->SetEnabled(true);
  // Switching off and on copied the new values, which gives grab 100, bloom 250, water 700.
  EXPECT_EQ(Passes(f), (V{"grab pass", "bloom pass", "RefractionMaskPass"}));

  // With two components of one kind, disabling either removes the entry.
  auto* bloom2 = go->AddComponent<ActiveCommonRender_KinoBloom>();
  bloom2->SetEnabled(false);
  // The first bloom component is still enabled, but entries are kept per camera, not per
  // component, so bloom2 took the one entry with it and the first has no effect until it registers
  // again.
  EXPECT_EQ(Passes(f), (V{"grab pass", "RefractionMaskPass"}));
  (void)bloom;
}

TEST(CameraEffectComponents, AComponentWithoutACameraGetsOneAndTheLastScreenEffectWins) {
  Fixture f;
  auto* go = GameObject::Create("bare");
  V log;
  auto* p1 = go->AddComponent<Probe>();
  EXPECT_NE(go->GetComponent<Camera>(), nullptr);
  f.camera = go->GetComponent<Camera>();
  p1->tag = "one";
  p1->log = &log;
  // The probe registered when it was added, before its tag and log were set. Going off and on
  // again registers it with both in place and gives the first two log lines.
  p1->SetEnabled(false);
  p1->SetEnabled(true);
  auto* p2 = go->AddComponent<Probe>();
  p2->tag = "two";
  p2->log = &log;
  p2->SetEnabled(false);
  p2->SetEnabled(true);
  ScriptableRenderContext ctx;
  f.pipeline.Render(ctx, {f.cam()});
  auto lines = ctx.RecordLines();
  // Both probes are enabled, but the registry has one screen-effect entry per camera and the
  // second probe replaced the first.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Screen Effect: BeginSample two"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "Screen Effect: BeginSample one"), lines.end());
  // Disabling the first probe removes the entry by camera, and that entry belongs to the second
  // probe by now, so no screen effect runs although the second is still enabled.
  p1->SetEnabled(false);
  EXPECT_EQ(log, (V{"one removed", "one added", "two removed", "two added", "one removed"}));
  EXPECT_TRUE(Passes(f).empty());
  p1->log = p2->log = nullptr;  // the log goes before the objects do
}

TEST(CameraEffectComponents, RenderObjectRebuildsItsPassOnEverySetterAlsoWhileDisabled) {
  Fixture f;
  LayerMask::SetLayerName(8, "FxA");
  LayerMask::SetLayerName(9, "FxB");
  auto* ro = f.camera->gameObject()->AddComponent<ActiveCommonRender_RenderObject>();
  auto first = ro->pass();
  ASSERT_TRUE(first);
  ro->SetEnabled(false);
  // Disabling takes the pass out of the list but leaves the list, so there is an empty list here
  // and not nullptr.
  EXPECT_TRUE(Common_RenderFeature::RenderObjectsOf(f.cam())->empty());
  auto mat = effects_test::NewMaterial("over", 1);
  // Each setter builds a new pass and puts it in place of the former one. Three calls therefore
  // still leave one entry, and it is the pass the component returns, even though the component is
  // disabled.
  ro->SetOverrideMaterial(mat);
  ro->SetLayMask({"FxA", "nope", "FxB"});
  ro->SetPassNames({"UniversalForward"});
  ASSERT_EQ(Common_RenderFeature::RenderObjectsOf(f.cam())->size(), 1u);
  EXPECT_EQ(Common_RenderFeature::RenderObjectsOf(f.cam())->front(), ro->pass());
  EXPECT_NE(ro->pass(), first);
  ScriptableRenderContext ctx;
  f.pipeline.Render(ctx, {f.cam()});
  auto lines = ctx.RecordLines();
  // FxA is layer 8 and FxB layer 9, so the mask is 0x100 | 0x200 = 0x300; the unknown name "nope"
  // adds no bit.
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "RenderObjectsFeature: DrawRenderers RenderObjectsFeature opaque mask 0x00000300 passes "
                      "[UniversalForward] override over pass 0"),
            lines.end())
      << testing::PrintToString(lines);
  ro->SetLayMask({"nope"});
  EXPECT_EQ(ro->pass()->settings().layerMask, 0);
}

TEST(CameraEffectComponents, ScreenBlurVariantSetsOnlyPropertiesTheShaderHas) {
  Fixture f;
  auto* sb = f.camera->gameObject()->AddComponent<ActiveCommonRender_RenderObject_ScreenBlur>();
  auto both = effects_test::NewMaterial("both", 1, {{"_BlurFactor", ShaderPropertyType::Float}, {"_BlurCenter", ShaderPropertyType::Vector}});
  auto none = effects_test::NewMaterial("none", 1, {{"_BlurFactor", ShaderPropertyType::Vector}});
  sb->SetBlurFactor(0.7f);
  sb->SetBlurCenter({0.5f, 0.25f, 0, 0});
  sb->SetOverrideMaterial(both);
  f.player.Step();
  EXPECT_FLOAT_EQ(both->GetFloat("_BlurFactor"), 0.7f);
  EXPECT_EQ(both->GetVector("_BlurCenter"), glm::vec4(0.5f, 0.25f, 0, 0));
  sb->SetOverrideMaterial(none);
  sb->OnValidate();
  // Name and type both have to match: the float is not stored under a property declared as a
  // vector, and the _BlurCenter that this material lacks is not added.
  EXPECT_FALSE(none->GetFloat(ShaderProperty::ToID("_BlurFactor")).has_value());
  EXPECT_FALSE(none->GetVector(ShaderProperty::ToID("_BlurCenter")).has_value());
}

TEST(ScreenEffects, RecordedSequencesOverSizes) {
  // One row of the table: the screen size, the step that adds the effect to the camera's object,
  // and the lines expected from the "Screen Effect" buffer with that prefix cut off.
  struct Case {
    const char* name;
    int w, h;
    std::function<void(GameObject*)> add;
    V lines;  // "Screen Effect" lines
  };
  auto blur = [](int down, int iter) {
    // The inner lambda copies down and iter, because it runs in the loop further down, after this
    // call has returned.
    return [=](GameObject* go) {
      auto* b = go->AddComponent<ActiveCommon_BlurScreen>();
      b->downSample = down;
      b->iteration = iter;
    };
  };
  const std::string P = " mat_screenBlur.mat pass ";
  // The blur shifts width and height right by downSample: 1920x1080 with 1 gives 960x540, and
  // 333x77 with 0 keeps its size. A shift of 33 counts as 33 & 31 = 1, so 64x32 gives 32x16. At
  // 1x1 a shift of 1 gives 0x0, and nothing is recorded. Each iteration is a pass 0 blit to temp2
  // and a pass 1 blit back, so the result is in temp whatever the count, and the last blit can
  // read it there.
  std::vector<Case> cases = {
      {"blur 1920x1080", 1920, 1080, blur(1, 2),
       {"GetTemporaryRT temp 960x540 depth 0", "GetTemporaryRT temp2 960x540 depth 0", "Blit camera -> temp",
        "Blit temp -> temp2" + P + "0", "Blit temp2 -> temp" + P + "1", "Blit temp -> temp2" + P + "0",
        "Blit temp2 -> temp" + P + "1", "Blit temp -> camera"}},
      {"blur odd, full size, no iteration", 333, 77, blur(0, 0),
       {"GetTemporaryRT temp 333x77 depth 0", "GetTemporaryRT temp2 333x77 depth 0", "Blit camera -> temp", "Blit temp -> camera"}},
      {"blur shift taken modulo 32", 64, 32, blur(33, 0),
       {"GetTemporaryRT temp 32x16 depth 0", "GetTemporaryRT temp2 32x16 depth 0", "Blit camera -> temp", "Blit temp -> camera"}},
      {"blur 1x1 reduced to nothing: skipped", 1, 1, blur(1, 3), {}},
      {"material chain", 1920, 1080,
       [](GameObject* go) {
         auto* s = go->AddComponent<ActiveCommonRender_SimpleScreen>();
         // The null entry in the middle is skipped. After each material the camera image is copied
         // back to temp, so b works on the result of a; two materials give 1 + 2 * 2 = 5 blits.
         s->mats = {effects_test::NewMaterial("a", 2), nullptr, effects_test::NewMaterial("b", 1)};
         s->SetEnabled(false);
         s->SetEnabled(true);
       },
       {"GetTemporaryRT temp 1920x1080 depth 24", "Blit camera -> temp", "Blit temp -> camera a all passes",
        "Blit camera -> temp", "Blit temp -> camera b all passes", "Blit camera -> temp"}},
      {"empty chain at one pixel", 1, 1, [](GameObject* go) { go->AddComponent<ActiveCommonRender_SimpleScreen>(); },
       {"GetTemporaryRT temp 1x1 depth 24", "Blit camera -> temp"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(c.w, c.h);
    c.add(f.camera->gameObject());
    auto all = f.Frame();
    V lines;
    for (auto& l : all)
      if (l.rfind("Screen Effect: ", 0) == 0) lines.push_back(l.substr(15));
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](auto& l) { return l.rfind("ERROR", 0) == 0; }), 0);
    // The pass releases both names whatever the action took.
    EXPECT_EQ(all.back(), "Frame Cleanup: ReleaseTemporaryRT temp2");
  }
}

TEST(GrabScreen, HalfTheScreenWhateverTheViewportAndEachCameraItsOwnCopy) {
  // Halves are rounded down: 1001x667 gives 500x333. At 1x1 they become 0x0, and the empty
  // expectation marks the case where no texture is made.
  for (auto [w, h, expect] : std::vector<std::tuple<int, int, std::string>>{
           {1920, 1080, "960x540"}, {1001, 667, "500x333"}, {1, 1, ""}}) {
    SCOPED_TRACE(w);
    Fixture f(w, h);
    // The camera covers a quarter of the screen here, yet the expected sizes are halves of the
    // full screen.
    f.camera->SetRect({0, 0, 0.5f, 0.5f});
    f.camera->gameObject()->AddComponent<ActiveCommonRender_GrabScreen>();
    auto lines = f.Frame();
    if (expect.empty()) {
      // Without a texture the grab is skipped too, but the cleanup still releases the name.
      EXPECT_EQ(lines, (V{"Frame Cleanup: ReleaseTemporaryRT _GrabPassTexture"}));
    } else {
      EXPECT_EQ(lines, (V{"Camera Setup: GetTemporaryRT _GrabPassTexture " + expect + " depth 0",
                          "Camera Setup: SetGlobalTexture _GrabPassTexture = _GrabPassTexture",
                          "grab pass: Blit camera -> _GrabPassTexture",
                          "Frame Cleanup: ReleaseTemporaryRT _GrabPassTexture"}));
    }
  }
}

TEST(CameraEffectComponents, TemplatesBuildThemWithTheirFields) {
  Fixture f;
  std::string err;
  // The references point to ids that come later in the same template: "hero" names a whole object,
  // "t" the Transform component on it. Both have to resolve even though the children follow the
  // components.
  auto root = TemplateLoader::Instantiate(std::string(R"({"name": "cam", "components": [
      {"type": "Camera"},
      {"type": "ActiveCommonRender_KinoBloom", "fields": {"_threshold": 1.5, "_iterations": 2, "rpEvent": 550}},
      {"type": "ActiveCommon_DepthOfField", "fields": {"aperture": 5, "passEvent": 400, "focusTransform": {"$ref": "t"}}},
      {"type": "ActiveCommon_FocusObject", "fields": {"focusGo": {"$ref": "hero"}, "iteration": 1}}],
    "children": [{"name": "hero", "id": "hero", "components": [{"type": "Transform", "id": "t", "fields": {"position": [0, 0, 4]}}]}]})"),
                                          nullptr, &err);
  ASSERT_TRUE(root) << err;
  auto* bloom = root->GetComponent<ActiveCommonRender_KinoBloom>();
  ASSERT_TRUE(bloom);
  EXPECT_EQ(bloom->setting->_threshold, 1.5f);
  EXPECT_EQ(bloom->setting->_iterations, 2);
  auto* dof = root->GetComponent<ActiveCommon_DepthOfField>();
  EXPECT_EQ(dof->aperture, 5.0f);
  EXPECT_EQ(dof->passEvent, 400);
  // The hero is 4 units along z from the camera, so the distance comes from focusTransform and not
  // from the default focalDistance of 10.
  EXPECT_FLOAT_EQ(dof->FocusDistance(), 4.0f);
  auto* focus = root->GetComponent<ActiveCommon_FocusObject>();
  EXPECT_EQ(focus->focusGo.Get(), root->FindChild("hero"));
  EXPECT_EQ(focus->iteration, 1);
  // The registered bloom setting is the one the template filled.
  f.camera = root->GetComponent<Camera>();
  // Both are the same shared pointer, so the fields read from the template take effect without
  // another registration.
  EXPECT_EQ(*Common_RenderFeature::cam2KinoBloom().Find(f.cam()), bloom->setting);

  EXPECT_FALSE(TemplateLoader::Instantiate(
      std::string(R"({"name": "bad", "components": [{"type": "ActiveCommon_BlurScreen", "fields": {"iteration": "x"}}]})"), nullptr,
      &err));
}

TEST(CameraEffectComponents, TemplatesSetRenderSettingsBlurValuesAndMaterials) {
  Fixture f;
  f.materials->assets["mat_outline.mat"] =
      effects_test::NewMaterial("mat_outline.mat", 1, {{"_BlurFactor", ShaderPropertyType::Float}, {"_BlurCenter", ShaderPropertyType::Vector}});
  f.materials->assets["mat_a.mat"] = effects_test::NewMaterial("mat_a.mat", 1);
  f.materials->assets["mat_b.mat"] = effects_test::NewMaterial("mat_b.mat", 1);
  // The enum fields are plain numbers here; the checks below show which enumerator each one turns
  // into, for example depthCompareFunction 8 into Always.
  const char* record = R"({"passTag": "outline", "Event": 450,
      "filterSettings": {"RenderQueueType": 1, "LayerMask": 32, "PassNames": ["A", "B"]},
      "overrideMaterial": "mat_outline.mat", "overrideMaterialPassIndex": 0, "overrideDepthState": true,
      "depthCompareFunction": 8, "enableWrite": false,
      "stencilSettings": {"overrideStencilState": true, "stencilReference": 2, "stencilCompareFunction": 3,
                          "passOperation": 2, "failOperation": 1, "zFailOperation": 7},
      "cameraSettings": {"overrideCamera": true, "restoreCamera": false, "offset": [1, 2, 3, 0], "cameraFieldOfView": 40}})";
  std::string err;
  // Each child has a camera of its own, so the four effects land under separate keys and cannot
  // replace one another.
  auto root = TemplateLoader::Instantiate(std::string(R"({"name": "fx", "children": [
      {"name": "grab", "components": [{"type": "Camera"},
        {"type": "ActiveCommonRender_GrabScreen", "fields": {"isRenderObject": true, "renderSetting": )") + record + R"(}}]},
      {"name": "objects", "components": [{"type": "Camera"},
        {"type": "ActiveCommonRender_RenderObject", "fields": {"renderSetting": )" + record + R"(}}]},
      {"name": "blur", "components": [{"type": "Camera"},
        {"type": "ActiveCommonRender_RenderObject_ScreenBlur", "fields": {"_blurFactor": 0.75, "_blurCenter": [0.5, 0.25, 1, 2],
          "renderSetting": {"overrideMaterial": "mat_outline.mat"}}}]},
      {"name": "chain", "components": [{"type": "Camera"},
        {"type": "ActiveCommonRender_SimpleScreen", "fields": {"passEvent": 350, "mats": ["mat_a.mat", null, "mat_b.mat"]}}]}]})",
                                          nullptr, &err);
  ASSERT_TRUE(root) << err;
  auto camOf = [&](const char* name) { return Handle<Camera>(root->FindChild(name)->GetComponent<Camera>()); };

  // Every field of the record reaches the pass built from it.
  const auto* objects = Common_RenderFeature::RenderObjectsOf(camOf("objects"));
  ASSERT_TRUE(objects && objects->size() == 1u);
  EXPECT_EQ(objects->front()->renderPassEvent, 450);
  auto* ro = root->FindChild("objects")->GetComponent<ActiveCommonRender_RenderObject>();
  const RenderObjectsSettings& s = ro->renderSetting;
  EXPECT_EQ(s.passTag, "outline");
  EXPECT_EQ(s.filterSettings.RenderQueueType, RenderQueueType::Transparent);
  EXPECT_EQ(s.filterSettings.LayerMask, 32);
  EXPECT_EQ(s.filterSettings.PassNames, (V{"A", "B"}));
  ASSERT_TRUE(s.overrideMaterial);
  EXPECT_EQ(s.overrideMaterial->name(), "mat_outline.mat");
  EXPECT_TRUE(s.overrideDepthState);
  EXPECT_EQ(s.depthCompareFunction, CompareFunction::Always);
  EXPECT_FALSE(s.enableWrite);
  EXPECT_TRUE(s.stencilSettings.overrideStencilState);
  EXPECT_EQ(s.stencilSettings.stencilReference, 2);
  EXPECT_EQ(s.stencilSettings.stencilCompareFunction, CompareFunction::Equal);
  EXPECT_EQ(s.stencilSettings.passOperation, StencilOp::Replace);
  EXPECT_EQ(s.stencilSettings.failOperation, StencilOp::Zero);
  EXPECT_EQ(s.stencilSettings.zFailOperation, StencilOp::DecrementWrap);
  EXPECT_TRUE(s.cameraSettings.overrideCamera);
  EXPECT_FALSE(s.cameraSettings.restoreCamera);
  EXPECT_EQ(s.cameraSettings.offset, glm::vec4(1, 2, 3, 0));
  EXPECT_EQ(s.cameraSettings.cameraFieldOfView, 40.0f);
  EXPECT_EQ(objects->front()->settings().Describe(),
            "outline transparent mask 0x00000020 passes [A,B] depth nowrite always stencil 2 equal replace zero decrwrap camera "
            "override");
  EXPECT_EQ(objects->front()->overrideMaterial, s.overrideMaterial);

  // The grab screen's record makes its render-objects pass.
  auto* grab = root->FindChild("grab")->GetComponent<ActiveCommonRender_GrabScreen>();
  EXPECT_EQ(grab->renderSetting.filterSettings.PassNames, (V{"A", "B"}));
  const auto* grabbed = Common_RenderFeature::cam2GrabScreen().Find(camOf("grab"));
  ASSERT_TRUE(grabbed && grabbed->renderObjectPass);
  EXPECT_EQ(grabbed->renderObjectPass->settings().passNames, (V{"A", "B"}));
  // The record says "outline", but registering a grab writes "GrabRenderPass" over the tag before
  // the pass is built. The objects component above keeps "outline".
  EXPECT_EQ(grabbed->renderObjectPass->settings().tag, "GrabRenderPass");
  EXPECT_EQ(grabbed->renderObjectPass->overrideMaterial, s.overrideMaterial);

  // The blur values go into the override material after the frame's updates.
  f.player.Step();
  auto& outline = *s.overrideMaterial;
  EXPECT_EQ(outline.GetFloat("_BlurFactor"), 0.75f);
  EXPECT_EQ(outline.GetVector("_BlurCenter"), glm::vec4(0.5f, 0.25f, 1, 2));

  auto* chain = root->FindChild("chain")->GetComponent<ActiveCommonRender_SimpleScreen>();
  EXPECT_EQ(chain->passEvent, 350);
  // The null keeps its place in the list, so there are three slots and mat_b stays at index 2.
  ASSERT_EQ(chain->mats.size(), 3u);
  EXPECT_EQ(chain->mats[0]->name(), "mat_a.mat");
  EXPECT_FALSE(chain->mats[1]);
  EXPECT_EQ(chain->mats[2]->name(), "mat_b.mat");

  // Values that cannot be meant fail the template.
  struct Bad {
    // Each row gives a component type, its faulty fields and a fragment the error text must
    // contain. Some values sit just past the accepted range: depthCompareFunction 8 and
    // RenderQueueType 1 load above, while 9 and 2 are refused here.
    const char* type;
    const char* fields;
    const char* says;
  } bad[] = {{"ActiveCommonRender_RenderObject", R"({"renderSetting": 3})", "renderSetting is not a record"},
             {"ActiveCommonRender_RenderObject", R"({"renderSetting": {"depthCompareFunction": 9}})", "out of range"},
             {"ActiveCommonRender_GrabScreen", R"({"renderSetting": {"stencilSettings": {"passOperation": -1}}})", "out of range"},
             {"ActiveCommonRender_GrabScreen", R"({"renderSetting": {"filterSettings": {"RenderQueueType": 2}}})", "out of range"},
             {"ActiveCommonRender_RenderObject", R"({"renderSetting": {"overrideMaterial": "mat_none.mat"}})", "no material"},
             {"ActiveCommonRender_RenderObject", R"({"renderSetting": {"filterSettings": {"PassNames": "A"}}})", "bad component fields"},
             {"ActiveCommonRender_RenderObject_ScreenBlur", R"({"_blurCenter": [1, 2, 3]})", "four numbers"},
             {"ActiveCommonRender_RenderObject_ScreenBlur", R"({"_blurFactor": "x"})", "bad component fields"},
             {"ActiveCommonRender_SimpleScreen", R"({"mats": "mat_a.mat"})", "not a list"},
             {"ActiveCommonRender_SimpleScreen", R"({"mats": ["mat_a.mat", "mat_none.mat"]})", "no material"}};
  for (const auto& b : bad) {
    SCOPED_TRACE(b.fields);
    // Clearing the text keeps a message from the previous row from satisfying this one.
    err.clear();
    EXPECT_FALSE(TemplateLoader::Instantiate(std::string(R"({"name": "bad", "components": [{"type": "Camera"}, {"type": ")") + b.type +
                                                 R"(", "fields": )" + b.fields + "}]}",
                                             nullptr, &err));
    EXPECT_NE(err.find(b.says), std::string::npos) << err;
  }
}
