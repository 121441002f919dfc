#include "startup/HybridUI_AuthInput.h"

#include "platform/engine/Console.h"
#include "platform/ui/UIFields.h"

namespace SorvaHybrid::Auth {

void TintEnabled(Platform::UILabel* label, bool enabled) {
  if (label) label->color = enabled ? glm::vec4(1, 1, 1, 1) : glm::vec4(0.5f, 0.5f, 0.5f, 1);
}

// ---- HybridUI_AuthInput ----

void HybridUI_AuthInput::Awake() { EnsurePattern(); }

// Also on the first change: the panel may set a text before this input woke.
void HybridUI_AuthInput::EnsurePattern() {
  if (_verify.empty() || _reg) return;
  auto reg = std::make_shared<re2::RE2>(_verify, re2::RE2::Quiet);
  if (!reg->ok()) {
    // A broken pattern accepts nothing rather than everything.
    Platform::Console::Error("HybridUI_AuthInput: pattern does not compile: " + reg->error());
  }
  _reg = std::move(reg);
}

void HybridUI_AuthInput::OnValueChange() {
  EnsurePattern();
  const std::string text = Value();
  if (auto* h = _holder.Get()) h->gameObject()->SetActive(text.empty());
  if (_reg) {
    _pass = _reg->ok() && re2::RE2::PartialMatch(text, *_reg);
  } else {
    _pass = !text.empty();
  }
}

std::string HybridUI_AuthInput::Value() const {
  auto* in = _input.Get();
  return in ? in->value() : std::string();
}

void HybridUI_AuthInput::SetValue(const std::string& value) {
  auto* in = _input.Get();
  if (in && _isEnabled && in->value() != value) in->SetValue(value);
}

void HybridUI_AuthInput::SetIsEnabled(bool value) {
  if (value == _isEnabled) return;
  _isEnabled = value;
  if (auto* c = _collider.Get()) c->SetEnabled(value);
  TintEnabled(_content.Get(), value);
}

void HybridUI_AuthInput::ClearContent() {
  if (auto* in = _input.Get()) in->SetValueWithoutNotify("");
  if (auto* h = _holder.Get()) h->gameObject()->SetActive(true);
  _pass = false;
}

void HybridUI_AuthInput::Notify() {
  if (auto* n = _notifier.Get()) n->SetEnabled(true);
}

void HybridUI_AuthInput::RemapReferences(const Platform::Remapper& r) {
  r(_input);
  r(_collider);
  r(_content);
  r(_holder);
  r(_notifier);
}

void HybridUI_AuthInput::Deserialize(const nlohmann::json& f, Platform::TemplateContext& ctx) {
  using Platform::UIFields::ReadRef;
  ReadRef(f, "_input", _input, ctx);
  ReadRef(f, "_collider", _collider, ctx);
  ReadRef(f, "_content", _content, ctx);
  ReadRef(f, "_holder", _holder, ctx);
  ReadRef(f, "_notifier", _notifier, ctx);
  Platform::UIFields::Read(f, "_verify", _verify);
}

// ---- HybridUI_AuthButton ----

bool HybridUI_AuthButton::IsEnabled() {
  if (_init) {
    auto* b = _btn.Get();
    _isEnabled = b && b->isEnabled;
    _init = false;
  }
  return _isEnabled;
}

void HybridUI_AuthButton::SetIsEnabled(bool value) {
  if (!_init && value == _isEnabled) return;
  _isEnabled = value;
  if (auto* b = _btn.Get()) b->isEnabled = value;
  TintEnabled(_label.Get(), value);
  _init = false;
}

void HybridUI_AuthButton::RemapReferences(const Platform::Remapper& r) {
  r(_btn);
  r(_label);
}

void HybridUI_AuthButton::Deserialize(const nlohmann::json& f, Platform::TemplateContext& ctx) {
  using Platform::UIFields::ReadRef;
  ReadRef(f, "_btn", _btn, ctx);
  ReadRef(f, "_label", _label, ctx);
}

}  // namespace SorvaHybrid::Auth
