/*
 * Turns the object's own camera into an overlay camera once, then on each Refresh moves it from
 * the remembered stack to the current one.
 */
#include "effects/CameraCtrl_OverLay.h"

#include "bridge/GlobalBridge.h"
#include "effects/EffectCamera.h"

using SorvaHot::GlobalBridge;

void CameraCtrl_OverLay::Awake() { EffectCamera::Require(*this); }

void CameraCtrl_OverLay::Refresh() {
  if (!overLayCamera.id()) {
    auto* cam = GetComponent<Platform::Camera>();
    if (!cam) return;
    cam->SetRenderType(Platform::CameraRenderType::Overlay);
    overLayCamera = Platform::Handle<Platform::Camera>(cam);
  }
  // Leaving the former stack first keeps a repeated Refresh from listing the camera twice.
  if (parentStack) parentStack->Remove(overLayCamera);
  GlobalBridge::CameraManager_AddOverLayCamera(overLayCamera);
  parentStack = GlobalBridge::CameraManager_CurrentCamStack();
}

void CameraCtrl_OverLay::OnDestroy() {
  if (parentStack) parentStack->Remove(overLayCamera);
}
