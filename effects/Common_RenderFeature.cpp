/*
 * Keeps what each camera has switched on in static registries and turns those entries into
 * enqueued passes every frame. Components write entries through the AddCamera_ and RemoveCamera_
 * functions; AddRenderPasses looks up the id of the camera being rendered, copies the entry's
 * values onto this object's passes and hands them to the renderer. Render-objects passes differ:
 * they are built up front from a settings record and live in the entries themselves. Create has to
 * run before AddRenderPasses, which uses the pass objects without a check.
 */
#include "effects/Common_RenderFeature.h"

#include <algorithm>

#include "effects/ActiveCommonRender_GrabScreen.h"
#include "effects/ActiveCommonRender_KinoBloom.h"
#include "effects/ActiveCommonRender_RenderObject_ScreenBlur.h"
#include "effects/ActiveCommonRender_SimpleScreen.h"
#include "effects/ActiveCommonRender_WaterRefractionMask.h"
#include "effects/ActiveCommon_BlurScreen.h"
#include "effects/ActiveCommon_DepthOfField.h"
#include "effects/ActiveCommon_FocusObject.h"
#include "effects/CameraCtrl_OverLay.h"
#include "effects/MirrorFlipCamera.h"
#include "effects/ShallowWater.h"
#include "platform/engine/Template.h"

using namespace Platform;

namespace {
// Scenes and templates name the effect components; this file is linked with
// every user of the feature.
const bool g_registered = (Common_RenderFeature::RegisterComponents(), true);
}  // namespace

void Common_RenderFeature::RegisterComponents() {
  ComponentRegistry::Register<ActiveCommonRender_GrabScreen>("ActiveCommonRender_GrabScreen");
  ComponentRegistry::Register<ActiveCommonRender_KinoBloom>("ActiveCommonRender_KinoBloom");
  ComponentRegistry::Register<ActiveCommonRender_WaterRefractionMask>("ActiveCommonRender_WaterRefractionMask");
  ComponentRegistry::Register<ActiveCommonRender_RenderObject>("ActiveCommonRender_RenderObject");
  ComponentRegistry::Register<ActiveCommonRender_RenderObject_ScreenBlur>("ActiveCommonRender_RenderObject_ScreenBlur");
  ComponentRegistry::Register<ActiveCommonRender_SimpleScreen>("ActiveCommonRender_SimpleScreen");
  ComponentRegistry::Register<ActiveCommon_BlurScreen>("ActiveCommon_BlurScreen");
  ComponentRegistry::Register<ActiveCommon_FocusObject>("ActiveCommon_FocusObject");
  ComponentRegistry::Register<ActiveCommon_DepthOfField>("ActiveCommon_DepthOfField");
  ComponentRegistry::Register<CameraCtrl_OverLay>("CameraCtrl_OverLay");
  ComponentRegistry::Register<MirrorFlipCamera>("MirrorFlipCamera");
  ComponentRegistry::Register<ShallowWater>("ShallowWater");
  // The toolkit's UI cameras and labels take part in right-to-left display.
  MirrorFlipCamera::InstallUIHooks();
}

// The registry is a function-local static, built on the first call, so code that runs during
// static initialisation can use it whatever order the files are initialised in. The four below
// follow the same pattern.
CameraRegistry<GrabScreen_RenderPass::Setting>& Common_RenderFeature::cam2GrabScreen() {
  static CameraRegistry<GrabScreen_RenderPass::Setting> r;
  return r;
}
CameraRegistry<std::shared_ptr<KinoBloom_RenderPass::Setting>>& Common_RenderFeature::cam2KinoBloom() {
  static CameraRegistry<std::shared_ptr<KinoBloom_RenderPass::Setting>> r;
  return r;
}
CameraRegistry<Common_RenderFeature::RenderObjectsList>& Common_RenderFeature::cam2RenderPass() {
  static CameraRegistry<RenderObjectsList> r;
  return r;
}
CameraRegistry<ScreenEffect_RenderPass::Setting>& Common_RenderFeature::cam2ScreenEffect() {
  static CameraRegistry<ScreenEffect_RenderPass::Setting> r;
  return r;
}
CameraRegistry<WaterRefractionMask_RenderPass::Setting>& Common_RenderFeature::cam2WaterRefractionMask() {
  static CameraRegistry<WaterRefractionMask_RenderPass::Setting> r;
  return r;
}

std::shared_ptr<RenderObjectsPass> Common_RenderFeature::BuildRenderObjectsPass(const RenderObjectsSettings& s) {
  auto pass = std::make_shared<RenderObjectsPass>(s.passTag, s.Event, s.filterSettings.PassNames,
                                                  s.filterSettings.RenderQueueType, s.filterSettings.LayerMask,
                                                  s.cameraSettings);
  pass->overrideMaterial = s.overrideMaterial;
  pass->overrideMaterialPassIndex = s.overrideMaterialPassIndex;
  // Depth and stencil state are passed on only when their override flags are set; otherwise the
  // depth and stencil values in the record have no effect.
  if (s.overrideDepthState) pass->SetDepthState(s.enableWrite, s.depthCompareFunction);
  const auto& st = s.stencilSettings;
  if (st.overrideStencilState)
    pass->SetStencilState(st.stencilReference, st.stencilCompareFunction, st.passOperation, st.failOperation,
                          st.zFailOperation);
  return pass;
}

void Common_RenderFeature::AddCamera_GrabScreen(CameraHandle camera, int grabPassEvent, RenderObjectsSettings* settings) {
  GrabScreen_RenderPass::Setting s;
  s.grabPassEvent = grabPassEvent;
  if (settings) {
    // The tag has to be written before the build, because the pass takes its tag from the record
    // when it is constructed. The entry then holds a finished pass, so later changes to the record
    // need another call.
    settings->passTag = "GrabRenderPass";
    s.renderObjectPass = BuildRenderObjectsPass(*settings);
  }
  cam2GrabScreen().Set(camera, std::move(s));
}
void Common_RenderFeature::RemoveCamera_GrabScreen(CameraHandle camera) { cam2GrabScreen().Remove(camera); }

void Common_RenderFeature::AddCamera_KinoBloom(CameraHandle camera, std::shared_ptr<KinoBloom_RenderPass::Setting> setting) {
  cam2KinoBloom().Set(camera, std::move(setting));
}
void Common_RenderFeature::RemoveCamera_KinoBloom(CameraHandle camera) { cam2KinoBloom().Remove(camera); }

void Common_RenderFeature::AddCamera_RenderObject(CameraHandle camera, std::shared_ptr<RenderObjectsPass> pass, bool add) {
  if (add) {
    auto& list = cam2RenderPass().GetOrAdd(camera);
    // Passes are compared by pointer, so two passes built from equal settings both stay in the
    // list.
    if (std::find(list.begin(), list.end(), pass) == list.end()) list.push_back(std::move(pass));
  } else if (auto* list = cam2RenderPass().Find(camera)) {
    // Removal goes through Find, so taking a pass from a camera that has no list does not create
    // an empty one.
    if (auto it = std::find(list->begin(), list->end(), pass); it != list->end()) list->erase(it);
  }
}
void Common_RenderFeature::RemoveCamera_RenderObject(CameraHandle camera) { cam2RenderPass().Remove(camera); }
const Common_RenderFeature::RenderObjectsList* Common_RenderFeature::RenderObjectsOf(CameraHandle camera) {
  return cam2RenderPass().Find(camera);
}

void Common_RenderFeature::AddCamera_ScreenEffect(CameraHandle camera, int passEvent, ScreenEffect_RenderPass::RenderAction action) {
  cam2ScreenEffect().Set(camera, {passEvent, std::move(action)});
}
void Common_RenderFeature::RemoveCamera_ScreenEffect(CameraHandle camera) { cam2ScreenEffect().Remove(camera); }

void Common_RenderFeature::AddCamera_WaterRefractionMask(CameraHandle camera, const WaterRefractionMask_RenderPass::Setting& setting) {
  WaterRefractionMask_RenderPass::Setting s;
  // Only passEvent is taken over; the rest of the entry keeps its defaults.
  s.passEvent = setting.passEvent;
  cam2WaterRefractionMask().Set(camera, s);
}
void Common_RenderFeature::RemoveCamera_WaterRefractionMask(CameraHandle camera) { cam2WaterRefractionMask().Remove(camera); }

void Common_RenderFeature::Clear() {
  cam2GrabScreen().Clear();
  cam2KinoBloom().Clear();
  cam2RenderPass().Clear();
  cam2ScreenEffect().Clear();
  cam2WaterRefractionMask().Clear();
}

void Common_RenderFeature::Create() {
  grabPass = std::make_unique<GrabScreen_RenderPass>();
  cleanAlphaPass = std::make_unique<CleanAlpha_RenderPass>();
  bloomPass = std::make_unique<KinoBloom_RenderPass>();
  screenEffectPass = std::make_unique<ScreenEffect_RenderPass>();
  waterRefractionMask = std::make_unique<WaterRefractionMask_RenderPass>();
  // This event is just a starting value: AddRenderPasses overwrites it with the entry's passEvent
  // before it enqueues the pass.
  waterRefractionMask->renderPassEvent = RenderPassEvent::AfterRenderingOpaques;
}

// One set of pass objects serves every camera, so the per-camera values are written right before
// each enqueue. The order of the blocks matters when events are equal: with a screen effect and
// the water mask both at 300, the screen effect is enqueued first and runs first. The renderer
// receives plain pointers, so the entries and this object have to outlive the frame that uses
// them.
void Common_RenderFeature::AddRenderPasses(ScriptableRenderer& renderer, RenderingData& data) {
  ObjectId cam = data.cameraData.camera.id();
  if (auto* g = cam2GrabScreen().Find(cam)) {
    grabPass->renderPassEvent = g->grabPassEvent;
    renderer.EnqueuePass(grabPass.get());
    // This pass carries the event of its own settings, so it need not follow the grab directly:
    // with the grab at 300 and Event 450, passes at events in between run between the two.
    if (g->renderObjectPass) renderer.EnqueuePass(g->renderObjectPass.get());
  }
  if (auto* b = cam2KinoBloom().Find(cam); b && *b) {
    bloomPass->setting = *b;
    bloomPass->renderPassEvent = (*b)->rpEvent;
    // The clean-alpha pass keeps the event from its constructor, so it runs before the opaque
    // objects whatever event the bloom uses.
    if ((*b)->_needCleanAlpha) renderer.EnqueuePass(cleanAlphaPass.get());
    renderer.EnqueuePass(bloomPass.get());
  }
  if (auto* list = cam2RenderPass().Find(cam))
    for (auto& p : *list) renderer.EnqueuePass(p.get());
  if (auto* s = cam2ScreenEffect().Find(cam); s && s->renderAction) {
    screenEffectPass->renderPassEvent = s->passEvent;
    screenEffectPass->renderAction = s->renderAction;
    renderer.EnqueuePass(screenEffectPass.get());
  }
  if (auto* w = cam2WaterRefractionMask().Find(cam)) {
    waterRefractionMask->renderPassEvent = w->passEvent;
    renderer.EnqueuePass(waterRefractionMask.get());
  }
}
