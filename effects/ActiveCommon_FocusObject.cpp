/*
 * Records a reduced-size blur of the camera image whenever the pass runs its action, and moves one
 * object to the layer "FocusSp" for as long as the effect is on. OnAddCamera saves the root's
 * layer before it moves the tree, and OnRemoveCamera reads layerSaved_ to tell whether there is a
 * layer to put back. Deserialize fills the blur values and the two references both of them work
 * on.
 */
#include "effects/ActiveCommon_FocusObject.h"

#include "effects/ReducedSizeBlur.h"
#include "platform/engine/Console.h"
#include "platform/ui/UIFields.h"
#include "ui/UICommon.h"

using SorvaHot::UICommon;

void ActiveCommon_FocusObject::RenderAction(Platform::CommandBuffer& cmd, Platform::RenderingData& data,
                                            ScreenEffect_RenderPass& pass) {
  ReducedSizeBlur::Record(cmd, data, pass, blurMat, blurRadius, downSample, iteration);
}

void ActiveCommon_FocusObject::OnAddCamera() {
  auto* go = focusGo.Get();
  auto* cam = focusCam.Get();
  if (!go || !cam) return;
  int focusLayer = Platform::LayerMask::NameToLayer("FocusSp");
  if (focusLayer < 0) {
    // Without the layer the object cannot be singled out; leave it as it is.
    Platform::Console::Warning("ActiveCommon_FocusObject: the layer \"FocusSp\" does not exist; nothing is focused");
    return;
  }
  layer = go->layer();
  layerSaved_ = true;
  UICommon::SetObjectLayer(go, focusLayer);
  // Layer 8, for example, gives the mask 1u << 8 = 0x100; the shift is unsigned so that layer 31
  // can reach the top bit.
  cam->SetCullingMask(static_cast<std::int32_t>(1u << (focusLayer & 31)));
  cam->SetEnabled(true);
}

void ActiveCommon_FocusObject::OnRemoveCamera() {
  auto* go = focusGo.Get();
  if (!go) return;
  // Only a tree that focus on moved goes back; otherwise layer holds no
  // layer of this object.
  if (layerSaved_) UICommon::SetObjectLayer(go, layer);
  layerSaved_ = false;
  if (auto* cam = focusCam.Get()) cam->SetEnabled(false);
}

void ActiveCommon_FocusObject::Deserialize(const nlohmann::json& f, Platform::TemplateContext& ctx) {
  using namespace Platform::UIFields;
  ActiveCommonRender_ScreenEffect::Deserialize(f, ctx);
  Read(f, "blurRadius", blurRadius);
  Read(f, "iteration", iteration);
  Read(f, "downSample", downSample);
  ReadRef(f, "focusGo", focusGo, ctx);
  ReadRef(f, "focusCam", focusCam, ctx);
}
