#pragma once
// Makes the camera on its object an overlay camera and puts it into the
// current camera stack through the hook registry's camera manager. It
// leaves the stack only when destroyed or moved by Refresh; disabling it
// leaves the camera where it is. Without a camera manager the camera joins
// no stack.
#include <memory>

#include "platform/render/Camera.h"
#include "platform/render/CameraStack.h"

class CameraCtrl_OverLay : public Platform::MonoBehaviour {
 public:
  SORVA_COMPONENT(CameraCtrl_OverLay)
  CameraCtrl_OverLay() = default;
  // A copy finds its own camera and joins a stack itself.
  CameraCtrl_OverLay(const CameraCtrl_OverLay& o) : MonoBehaviour(o) {}

  // Runs whenever the component is enabled; the game code may call it again
  // after the camera stack changed.
  void Refresh();

  Platform::Handle<Platform::Camera> camera() const { return overLayCamera; }
  const std::shared_ptr<Platform::CameraStack>& stack() const { return parentStack; }

 protected:
  void Awake() override;
  void OnEnable() override { Refresh(); }
  void OnDestroy() override;

 private:
  Platform::Handle<Platform::Camera> overLayCamera;
  std::shared_ptr<Platform::CameraStack> parentStack;
};
