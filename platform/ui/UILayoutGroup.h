#pragma once
// What grids and tables share: the children they lay out (active ones only
// unless hideInactive is off, optionally sorted by name) and when they do
// it (on Start, in the frame after repositionNow is set, and on demand).
#include <functional>
#include <vector>

#include "platform/engine/Object.h"

namespace Platform {

class UILayoutGroup : public MonoBehaviour {
 public:
  enum class Sorting { None, Alphabetic };

  Sorting sorting = Sorting::None;
  bool hideInactive = true;
  bool repositionNow = false;
  std::function<void()> onReposition;

  // The children that take part in the layout, in layout order.
  std::vector<GameObject*> GetChildList() const;
  // Lays the children out, then runs onReposition.
  void Reposition();
  void Deserialize(const nlohmann::json& fields, TemplateContext& ctx) override;

 protected:
  UILayoutGroup() = default;
  UILayoutGroup(const UILayoutGroup&) = default;
  virtual void Layout(const std::vector<GameObject*>& children) = 0;
  void Start() override { Reposition(); }
  void Update() override {
    if (repositionNow) Reposition();
  }
};

}  // namespace Platform
