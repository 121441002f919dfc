#pragma once
// The camera that an effect component switches effects on for: the camera
// on the component's own object, found when the component is enabled.
#include "platform/engine/Object.h"
#include "platform/render/Camera.h"

namespace EffectCamera {
// Effect components need a camera beside them: added when missing, as the
// engine does for components that require one.
inline void Require(Platform::Component& self) {
  if (auto* go = self.gameObject(); go && !go->GetComponent<Platform::Camera>()) go->AddComponent<Platform::Camera>();
}

// A component's camera. A copy of the component (Instantiate) starts empty
// and finds the camera of its own object.
class Slot {
 public:
  Slot() = default;
  Slot(const Slot&) {}
  Slot& operator=(const Slot&) { return *this; }

  // Fills the slot from the object when it is empty; the camera or empty.
  Platform::Handle<Platform::Camera> Find(Platform::Component& self) {
    if (!camera_) camera_ = Platform::Handle<Platform::Camera>(self.GetComponent<Platform::Camera>());
    return camera_;
  }
  const Platform::Handle<Platform::Camera>& get() const { return camera_; }
  // True once a camera was found, also after that camera is gone: its
  // registry entries are keyed by its handle and must still be removable.
  explicit operator bool() const { return camera_.id() != 0; }
  operator Platform::Handle<Platform::Camera>() const { return camera_; }
  Platform::Camera* operator->() const { return camera_.Get(); }

 private:
  Platform::Handle<Platform::Camera> camera_;
};
}  // namespace EffectCamera

namespace EffectCamera {
// A component that switches an effect on for its camera while enabled:
// Register when enabled (once a camera is found), Unregister when disabled.
class Switch : public Platform::MonoBehaviour {
 protected:
  Switch() = default;
  Switch(const Switch&) = default;

  virtual void Register(Platform::Handle<Platform::Camera> camera) = 0;
  virtual void Unregister(Platform::Handle<Platform::Camera> camera) = 0;

  void Awake() override { Require(*this); }
  void OnEnable() override {
    if (auto cam = myCamera.Find(*this)) Register(cam);
  }
  void OnDisable() override {
    if (myCamera) Unregister(myCamera);
  }

  Slot myCamera;
};
}  // namespace EffectCamera
