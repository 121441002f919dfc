#pragma once
// A table: its children laid out in rows of `columns` cells (0: one column),
// each cell as large as the widgets it holds, with `padding` around every
// cell. Rows go down from the table's origin; cells are placed by their top
// left corner.
#include <vector>

#include <glm/vec2.hpp>

#include "platform/ui/UILayoutGroup.h"

namespace Platform {

class UITable : public UILayoutGroup {
 public:
  SORVA_COMPONENT(UITable)
  int columns = 0;
  glm::vec2 padding{0, 0};
  void Deserialize(const nlohmann::json& fields, TemplateContext& ctx) override;

 protected:
  void Layout(const std::vector<GameObject*>& children) override;
};

}  // namespace Platform
