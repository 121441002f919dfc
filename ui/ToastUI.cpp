#include "ui/ToastUI.h"

#include "platform/ui/UIFields.h"

namespace SorvaHot {

void ToastUI::TweenReverse() {
  auto* tween = tweenScale.Get();
  if (!tween) {
    Destroy();
    return;
  }
  tween->delay = 1.5f;
  Platform::Handle<ToastUI> self(this);
  Platform::UIEventDelegate done;
  done.callback = [self] {
    if (auto* t = self.Get()) t->Destroy();
  };
  tween->onFinished.push_back(std::move(done));
  tween->PlayReverse();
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
