#pragma once
// A text input. Its value shows in its label; typing appends (up to
// characterLimit characters, 0: no limit) and raises onChange; Submit
// raises onSubmit. SetValue raises onChange only when the value changes;
// SetValueWithoutNotify never does. Typed text is whatever the player
// types, so it stays a plain value: it is never run or parsed here.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"

namespace Platform {

class UIInput : public MonoBehaviour {
 public:
  SORVA_COMPONENT(UIInput)
  Handle<UILabel> label;
  int characterLimit = 0;
  std::vector<UIEventDelegate> onChange;
  std::vector<UIEventDelegate> onSubmit;

  // The input whose handlers are running, else nullptr.
  static UIInput* current;

  const std::string& value() const { return value_; }
  void SetValue(std::string v);
  void SetValueWithoutNotify(std::string v);
  // What the player's typing does: appends within the limit.
  void Type(std::string_view text);
  void Submit();

  void RemapReferences(const Remapper& r) override;
  void Deserialize(const nlohmann::json& fields, TemplateContext& ctx) override;

 private:
  void Store(std::string v);
  void Raise(const std::vector<UIEventDelegate>& handlers);
  std::string value_;
};

}  // namespace Platform
