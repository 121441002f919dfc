#pragma once
// A short-lived toast: a label that pops up and, once its template calls
// TweenReverse, stays 1.5 s more, shrinks and is destroyed. Toasts are not
// queued; several overlap. A template without a scale tween is destroyed
// without a shrink, 1.5 s after TweenReverse.
#include "platform/engine/Routine.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITweener.h"
#include "platform/ui/UIWidget.h"

namespace SorvaHot {

class ToastUI : public Platform::MonoBehaviour {
 public:
  SORVA_COMPONENT(ToastUI)
  Platform::Handle<Platform::UICamera> uiCamera;
  Platform::Handle<Platform::UILabel> label;
  Platform::Handle<Platform::TweenScale> tweenScale;

  // Called by the template (typically at the end of its opening tween).
  void TweenReverse();
  void Destroy();

  void RemapReferences(const Platform::Remapper& r) override;
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;

 private:
  Platform::Routine DestroyAfterStay();
};

}  // namespace SorvaHot
