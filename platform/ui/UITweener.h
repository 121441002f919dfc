#pragma once
// Tweens: a value moved from `from` to `to` over `duration` seconds of frame
// time (unscaled unless ignoreTimeScale is off), after `delay` seconds that
// count from each time the tween is enabled. Enabling a tween plays it; a
// tween played once disables itself at its end and then runs its onFinished
// handlers. Reverse play runs from the current factor back to 0.
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/ui/UIButton.h"

namespace Platform {

class UITweener : public MonoBehaviour {
 public:
  enum class Style { Once, Loop, PingPong };

  float duration = 1;
  float delay = 0;
  Style style = Style::Once;
  bool ignoreTimeScale = true;
  std::vector<UIEventDelegate> onFinished;

  // The tween whose onFinished handlers are running, else nullptr.
  static UITweener* current;

  float tweenFactor() const { return factor_; }
  bool forward() const { return direction_ > 0; }
  // Enables the tween, playing towards `to` (forward) or `from`.
  void Play(bool forward);
  void PlayForward() { Play(true); }
  void PlayReverse() { Play(false); }
  // Back to the start of the current direction, applied at once; the delay
  // counts again.
  void ResetToBeginning();
  // Applies the value at factor f (0..1).
  void Sample(float f);

  void RemapReferences(const Remapper& r) override;
  void Deserialize(const nlohmann::json& fields, TemplateContext& ctx) override;

 protected:
  UITweener() = default;
  UITweener(const UITweener&) = default;
  virtual void OnUpdate(float f) = 0;
  void OnEnable() override { started_ = false; }
  void Update() override;

 private:
  void Finish();
  float factor_ = 0;
  int direction_ = 1;
  bool started_ = false;
  double startTime_ = 0;
};

// A tween of a vector from `from` to `to`.
class UIVectorTween : public UITweener {
 public:
  glm::vec3 from{0, 0, 0};
  glm::vec3 to{0, 0, 0};
  void Deserialize(const nlohmann::json& fields, TemplateContext& ctx) override;

 protected:
  UIVectorTween(glm::vec3 start) : from(start), to(start) {}
  UIVectorTween(const UIVectorTween&) = default;
  glm::vec3 At(float f) const { return from + (to - from) * f; }
};

// Local scale of the tween's object.
class TweenScale : public UIVectorTween {
 public:
  SORVA_COMPONENT(TweenScale)
  TweenScale() : UIVectorTween({1, 1, 1}) {}

 protected:
  void OnUpdate(float f) override;
};

// Local position of the tween's object.
class TweenPosition : public UIVectorTween {
 public:
  SORVA_COMPONENT(TweenPosition)
  TweenPosition() : UIVectorTween({0, 0, 0}) {}

 protected:
  void OnUpdate(float f) override;
};

// Alpha of the widgets on the tween's object, or of its panel.
class TweenAlpha : public UITweener {
 public:
  SORVA_COMPONENT(TweenAlpha)
  float from = 1;
  float to = 1;
  void Deserialize(const nlohmann::json& fields, TemplateContext& ctx) override;

 protected:
  void OnUpdate(float f) override;
};

}  // namespace Platform
