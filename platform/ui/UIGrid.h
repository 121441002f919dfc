#pragma once
// A grid places its children in cells of a fixed size, in rows
// (horizontal) or columns (vertical) of at most maxPerLine (0: one line).
#include <functional>
#include <vector>

#include "platform/ui/UILayoutGroup.h"

namespace Platform {

class UIGrid : public UILayoutGroup {
 public:
  SORVA_COMPONENT(UIGrid)
  enum class Arrangement { Horizontal, Vertical };

  Arrangement arrangement = Arrangement::Horizontal;
  float cellWidth = 200;
  float cellHeight = 200;
  int maxPerLine = 0;
  void Deserialize(const nlohmann::json& fields, TemplateContext& ctx) override;

 protected:
  void Layout(const std::vector<GameObject*>& children) override;
};

// A progress bar: value from 0 to 1.
class UIProgressBar : public MonoBehaviour {
 public:
  SORVA_COMPONENT(UIProgressBar)
  float value() const { return value_; }
  // Clamped to 0..1; onChange runs when the value moves.
  void SetValue(float v);
  std::function<void(float)> onChange;
  void Deserialize(const nlohmann::json& fields, TemplateContext& ctx) override;

 private:
  float value_ = 0;
};

}  // namespace Platform
