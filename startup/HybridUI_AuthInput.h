#pragma once
// The login panel's controls: a text input with an optional pattern that
// decides whether its text is acceptable, and a button whose enabled state
// is cached. Both switch on and off through IsEnabled, greying their text
// when off. Main thread only.
#include <memory>
#include <string>

#include <re2/re2.h>

#include "platform/ui/UIInput.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITweener.h"
#include "platform/ui/UIWidget.h"

namespace SorvaHybrid::Auth {

class HybridUI_IAuthUI {
 public:
  virtual ~HybridUI_IAuthUI() = default;
  virtual bool IsEnabled() = 0;
  virtual void SetIsEnabled(bool value) = 0;
};

// White while enabled, grey while not.
void TintEnabled(Platform::UILabel* label, bool enabled);

class HybridUI_AuthInput : public Platform::MonoBehaviour, public HybridUI_IAuthUI {
 public:
  SORVA_COMPONENT(HybridUI_AuthInput)
  Platform::Handle<Platform::UIInput> _input;
  Platform::Handle<Platform::UIBoxCollider> _collider;
  Platform::Handle<Platform::UILabel> _content;
  Platform::Handle<Platform::UILabel> _holder;
  Platform::Handle<Platform::UITweener> _notifier;
  // A pattern the text must contain a match of; empty: any non-empty text.
  std::string _verify;
  // Compiled on wake; RE2 runs in linear time whatever the text.
  std::shared_ptr<const re2::RE2> _reg;

  bool Pass() const { return _pass; }
  // Bound to the input's change event.
  void OnValueChange();
  std::string Value() const;
  // Only while enabled, and only when the text differs.
  void SetValue(const std::string& value);
  bool IsEnabled() override { return _isEnabled; }
  void SetIsEnabled(bool value) override;
  // Empties the input without raising its change event.
  void ClearContent();
  // Plays the notifier, when there is one.
  void Notify();

  void RemapReferences(const Platform::Remapper& r) override;
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;

 protected:
  void Awake() override;

 private:
  void EnsurePattern();
  bool _pass = false;
  bool _isEnabled = true;
};

class HybridUI_AuthButton : public Platform::MonoBehaviour, public HybridUI_IAuthUI {
 public:
  SORVA_COMPONENT(HybridUI_AuthButton)
  Platform::Handle<Platform::UIButton> _btn;
  Platform::Handle<Platform::UILabel> _label;

  Platform::UIButton* Btn() const { return _btn.Get(); }
  Platform::UILabel* Label() const { return _label.Get(); }
  // The first read takes the button's own state; later reads the cache.
  bool IsEnabled() override;
  void SetIsEnabled(bool value) override;

  void RemapReferences(const Platform::Remapper& r) override;
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;

 private:
  bool _init = true;
  bool _isEnabled = false;
};

}  // namespace SorvaHybrid::Auth
