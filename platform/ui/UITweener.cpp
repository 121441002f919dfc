/*
 * Advances a factor by frame time over duration and passes it, clamped to 0..1, to a subclass that
 * writes scale, position or alpha. Enabling clears started_, so the next Update sets a new start
 * time and the delay counts again. Play sets the direction and enables the tween but leaves the
 * factor alone, so a tween can turn back midway.
 */
#include "platform/ui/UITweener.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Time.h"
#include "platform/ui/UIFields.h"
#include "platform/ui/UIWidget.h"

namespace Platform {
namespace {
// A missing key gives def; a list whose length is not 3 throws.
glm::vec3 ReadVec3(const nlohmann::json& f, const char* key, glm::vec3 def) {
  auto it = f.find(key);
  if (it == f.end()) return def;
  const auto v = it->get<std::vector<float>>();
  if (v.size() != 3) throw std::invalid_argument(std::string(key) + ": expected [x, y, z]");
  return {v[0], v[1], v[2]};
}
}  // namespace

UITweener* UITweener::current = nullptr;

void UITweener::Play(bool fwd) {
  direction_ = fwd ? 1 : -1;
  SetEnabled(true);
}

void UITweener::ResetToBeginning() {
  started_ = false;
  factor_ = direction_ > 0 ? 0.f : 1.f;
  // Applied here because Update writes nothing until the delay is over.
  Sample(factor_);
}

void UITweener::Sample(float f) { OnUpdate(std::clamp(f, 0.f, 1.f)); }

void UITweener::Update() {
  const double now = ignoreTimeScale ? Time::unscaledTime() : Time::time();
  if (!started_) {
    started_ = true;
    startTime_ = now + delay;
  }
  if (now < startTime_) return;
  const double dt = ignoreTimeScale ? Time::unscaledDeltaTime() : Time::deltaTime();
  // The first frame after the delay advances only by the part past it.
  const double step = std::min(dt, now - startTime_);
  // With no duration the factor jumps far past either end, so a Once tween finishes in its first
  // update after the delay.
  const float amount = duration > 0 ? static_cast<float>(step / duration) : 1000.f;
  factor_ += amount * static_cast<float>(direction_);
  switch (style) {
    case Style::Loop:
      // Whole turns are dropped: 1.25 becomes 0.25, and -0.25 becomes 0.75, as its floor is -1.
      if (factor_ > 1) factor_ -= std::floor(factor_);
      if (factor_ < 0) factor_ -= std::floor(factor_);
      break;
    case Style::PingPong:
      if (factor_ > 1) {
        // The overshoot is folded back: 1.2 becomes 0.8, now falling. The min keeps a jump beyond
        // 2 from ending below 0.
        factor_ = 2 - std::min(factor_, 2.f);
        direction_ = -1;
      } else if (factor_ < 0) {
        factor_ = std::min(-factor_, 1.f);
        direction_ = 1;
      }
      break;
    case Style::Once:
      break;
  }
  if (style == Style::Once && (direction_ > 0 ? factor_ >= 1 : factor_ <= 0)) {
    factor_ = std::clamp(factor_, 0.f, 1.f);
    Sample(factor_);
    Finish();
    return;
  }
  Sample(factor_);
}

void UITweener::Finish() {
  // Disabled before the handlers run, so a handler that calls Play leaves the tween enabled.
  SetEnabled(false);
  RunHandlers(current, this, onFinished, "tween finish handler");
}

void UITweener::RemapReferences(const Remapper& r) {
  for (auto& d : onFinished) r(d.target);
}

void UITweener::Deserialize(const nlohmann::json& f, TemplateContext& ctx) {
  UIFields::Read(f, "duration", duration);
  UIFields::Read(f, "delay", delay);
  UIFields::ReadEnum(f, "style", style);
  UIFields::Read(f, "ignoreTimeScale", ignoreTimeScale);
  UIFields::ReadDelegates(f, "onFinished", onFinished, ctx);
}

void UIVectorTween::Deserialize(const nlohmann::json& fields, TemplateContext& ctx) {
  UITweener::Deserialize(fields, ctx);
  from = ReadVec3(fields, "from", from);
  to = ReadVec3(fields, "to", to);
}

void TweenScale::OnUpdate(float f) { UITransformOf(gameObject()).localScale = At(f); }
void TweenPosition::OnUpdate(float f) { UITransformOf(gameObject()).localPosition = At(f); }

void TweenAlpha::OnUpdate(float f) {
  const float a = from + (to - from) * f;
  // Widgets on the object come first; the panel's alpha changes only when there are none.
  bool any = false;
  for (const auto& c : gameObject()->components())
    if (auto* w = dynamic_cast<UIWidget*>(c.get())) {
      w->color.a = a;
      any = true;
    }
  if (!any)
    if (auto* p = GetComponent<UIPanel>()) p->alpha = a;
}
void TweenAlpha::Deserialize(const nlohmann::json& fields, TemplateContext& ctx) {
  UITweener::Deserialize(fields, ctx);
  UIFields::Read(fields, "from", from);
  UIFields::Read(fields, "to", to);
}

}  // namespace Platform
