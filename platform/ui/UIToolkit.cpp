/*
 * Binds component types to the strings that templates name them by; it has to run before a
 * template using those strings is instantiated.
 */
#include "platform/ui/UIToolkit.h"

#include "platform/engine/Template.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGrid.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIInput.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UITable.h"
#include "platform/ui/UIToggle.h"
#include "platform/ui/UITweener.h"

namespace Platform {

// A component that templates should build needs a line here. The string is the "type" value in the
// JSON, so changing one breaks the templates that use it.
void UIToolkit::RegisterComponents() {
  ComponentRegistry::Register<Transform>("Transform");
  ComponentRegistry::Register<UIPanel>("UIPanel");
  ComponentRegistry::Register<UIRoot>("UIRoot");
  ComponentRegistry::Register<UICamera>("UICamera");
  ComponentRegistry::Register<UIBoxCollider>("UIBoxCollider");
  ComponentRegistry::Register<UILabel>("UILabel");
  ComponentRegistry::Register<UISprite>("UISprite");
  ComponentRegistry::Register<UIButton>("UIButton");
  ComponentRegistry::Register<UIGrid>("UIGrid");
  ComponentRegistry::Register<UIProgressBar>("UIProgressBar");
  ComponentRegistry::Register<UITable>("UITable");
  ComponentRegistry::Register<UIScrollView>("UIScrollView");
  ComponentRegistry::Register<UIInput>("UIInput");
  ComponentRegistry::Register<UIToggle>("UIToggle");
  // Only the concrete tweens are listed: UITweener and UIVectorTween leave OnUpdate pure virtual,
  // so neither can be created by itself.
  ComponentRegistry::Register<TweenScale>("TweenScale");
  ComponentRegistry::Register<TweenPosition>("TweenPosition");
  ComponentRegistry::Register<TweenAlpha>("TweenAlpha");
}

}  // namespace Platform
