/*
 * Keeps a text value within its character limit, copies it to the label and raises handlers.
 * Typing goes through SetValue, which limits, compares, stores and only then notifies, so handlers
 * see the new value.
 */
#include "platform/ui/UIInput.h"

#include "platform/ui/UIFields.h"
#include "platform/ui/Utf8.h"

namespace Platform {

UIInput* UIInput::current = nullptr;

namespace {
std::string Limit(std::string v, int limit) {
  if (limit <= 0) return v;
  std::size_t i = 0;
  // Steps over whole UTF-8 characters so the cut never splits one: limit 2 on "aéb" keeps 3 bytes.
  for (int n = 0; i < v.size() && n < limit; ++n) Utf8::Next(v, i);
  v.resize(i);
  return v;
}
}  // namespace

void UIInput::Store(std::string v) {
  value_ = Limit(std::move(v), characterLimit);
  if (auto* l = label.Get()) l->SetText(value_);
}

void UIInput::Raise(const std::vector<UIEventDelegate>& handlers) { RunHandlers(current, this, handlers, "input handler"); }

void UIInput::SetValue(std::string v) {
  // Limiting comes before the comparison, so typing into a full input is no change: with limit 3,
  // "abc" plus "d" is cut back to "abc" and no handler runs.
  v = Limit(std::move(v), characterLimit);
  if (v == value_) return;
  Store(std::move(v));
  Raise(onChange);
}

void UIInput::SetValueWithoutNotify(std::string v) { Store(std::move(v)); }

void UIInput::Type(std::string_view text) { SetValue(value_ + std::string(text)); }

void UIInput::Submit() { Raise(onSubmit); }

void UIInput::RemapReferences(const Remapper& r) {
  r(label);
  for (auto& d : onChange) r(d.target);
  for (auto& d : onSubmit) r(d.target);
}

void UIInput::Deserialize(const nlohmann::json& f, TemplateContext& ctx) {
  UIFields::ReadRef(f, "label", label, ctx);
  // Must be read before the value, which is cut to this limit below.
  UIFields::Read(f, "characterLimit", characterLimit);
  std::string v = value_;
  UIFields::Read(f, "value", v);
  value_ = Limit(std::move(v), characterLimit);
  UIFields::ReadDelegates(f, "onChange", onChange, ctx);
  UIFields::ReadDelegates(f, "onSubmit", onSubmit, ctx);
}

}  // namespace Platform
