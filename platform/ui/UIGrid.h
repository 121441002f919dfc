#pragma once
// Layout containers. A grid places its children in cells of a fixed size,
// in rows (horizontal) or columns (vertical) of at most maxPerLine (0: one
// line). Reposition runs on Start, when repositionNow is set, and on demand.
#include <functional>
#include <vector>

#include "platform/engine/Object.h"

namespace Platform {

class UIGrid : public MonoBehaviour {
 public:
  SORVA_COMPONENT(UIGrid)
  enum class Arrangement { Horizontal, Vertical };
  enum class Sorting { None, Alphabetic };

  Arrangement arrangement = Arrangement::Horizontal;
  Sorting sorting = Sorting::None;
  float cellWidth = 200;
  float cellHeight = 200;
  int maxPerLine = 0;
  bool hideInactive = true;
  bool repositionNow = false;
  std::function<void()> onReposition;

  // The children that take part in the layout, in layout order.
  std::vector<GameObject*> GetChildList() const;
  void Reposition();
  void Deserialize(const nlohmann::json& fields, TemplateContext& ctx) override;

 protected:
  void Start() override { Reposition(); }
  void Update() override {
    if (repositionNow) Reposition();
  }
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
