#include "ui/ToastUI.h"

#include "platform/engine/Routine.h"
#include "platform/ui/UIFields.h"

namespace SorvaHot {
namespace {
constexpr float _STAY_SECONDS = 1.5f;
}

void ToastUI::TweenReverse() {
  auto* tween = tweenScale.Get();
  if (!tween) {
    // A template without a shrink still shows its text as long as one with.
    StartCoroutine(DestroyAfterStay());
    return;
  }
  tween->delay = _STAY_SECONDS;
  Platform::Handle<ToastUI> self(this);
  Platform::UIEventDelegate done;
  done.callback = [self] {
    if (auto* t = self.Get()) t->Destroy();
  };
  tween->onFinished.push_back(std::move(done));
  tween->PlayReverse();
}

// On real time, the clock of the scale tweens.
Platform::Routine ToastUI::DestroyAfterStay() {
  co_await Platform::WaitForSecondsRealtime(_STAY_SECONDS);
  Destroy();
}

void ToastUI::Destroy() { Platform::Object::Destroy(gameObject()); }

void ToastUI::RemapReferences(const Platform::Remapper& r) {
  r(uiCamera);
  r(label);
  r(tweenScale);
}

void ToastUI::Deserialize(const nlohmann::json& f, Platform::TemplateContext& ctx) {
  using Platform::UIFields::ReadRef;
  ReadRef(f, "uiCamera", uiCamera, ctx);
  ReadRef(f, "label", label, ctx);
  ReadRef(f, "tweenScale", tweenScale, ctx);
}

}  // namespace SorvaHot
