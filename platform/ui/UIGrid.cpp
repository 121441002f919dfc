/*
 * Places grid children by index and keeps a progress value within 0 to 1, with both components
 * also readable from template JSON.
 */
#include "platform/ui/UIGrid.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/UIFields.h"
#include "platform/ui/UIWidget.h"

namespace Platform {

void UIGrid::Layout(const std::vector<GameObject*>& children) {
  int x = 0, y = 0;
  for (GameObject* ch : children) {
    auto& t = UITransformOf(ch);
    // Depth is kept, since only x and y belong to the grid.
    const float z = t.localPosition.z;
    t.localPosition = arrangement == Arrangement::Horizontal
                          ? glm::vec3(cellWidth * static_cast<float>(x), -cellHeight * static_cast<float>(y), z)
                          : glm::vec3(cellWidth * static_cast<float>(y), -cellHeight * static_cast<float>(x), z);
    // Here x counts along a line and y counts lines, whichever way the lines run. With maxPerLine
    // 3 the fourth child gets x 0, y 1; with 0 the line never ends.
    if (++x >= maxPerLine && maxPerLine > 0) {
      x = 0;
      ++y;
    }
  }
}

void UIGrid::Deserialize(const nlohmann::json& f, TemplateContext& ctx) {
  UILayoutGroup::Deserialize(f, ctx);
  UIFields::ReadEnum(f, "arrangement", arrangement);
  UIFields::Read(f, "cellWidth", cellWidth);
  UIFields::Read(f, "cellHeight", cellHeight);
  UIFields::Read(f, "maxPerLine", maxPerLine);
}

void UIProgressBar::SetValue(float v) {
  // NaN passes through clamp and never equals itself, so it would be stored and raise onChange
  // each time.
  if (std::isnan(v)) v = 0;
  v = std::clamp(v, 0.f, 1.f);
  if (v == value_) return;
  value_ = v;
  if (onChange) onChange(v);
}

void UIProgressBar::Deserialize(const nlohmann::json& f, TemplateContext&) {
  float v = value_;
  UIFields::Read(f, "value", v);
  // Loading writes the field directly, so onChange does not run.
  value_ = std::clamp(std::isnan(v) ? 0.f : v, 0.f, 1.f);
}

}  // namespace Platform
