#pragma once
// A check box: on or off. A click flips it; toggles of one non-zero group
// behave as radio buttons (turning one on turns the others off, and the
// one that is on stays on when clicked). The activeSprite shows while on.
#include <vector>

#include "platform/ui/UIButton.h"

namespace Platform {

class UIToggle : public MonoBehaviour {
 public:
  SORVA_COMPONENT(UIToggle)
  int group = 0;
  Handle<UIWidget> activeSprite;
  std::vector<UIEventDelegate> onChange;

  // The toggle whose handlers are running, else nullptr.
  static UIToggle* current;

  bool value() const { return value_; }
  void Set(bool on, bool notify = true);
  // The effect of a click.
  void Click();

  void RemapReferences(const Remapper& r) override;
  void Deserialize(const nlohmann::json& fields, TemplateContext& ctx) override;

 private:
  bool value_ = false;
};

}  // namespace Platform
