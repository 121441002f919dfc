/*
 * Places a list of objects in two passes: the first measures them and takes the widest cell per
 * column and the tallest per row, the second walks the rows and sets local positions from those
 * sizes. Since positions depend on the whole list, one larger child can shift others.
 */
#include "platform/ui/UITable.h"

#include <algorithm>

#include "platform/ui/UIBounds.h"
#include "platform/ui/UIFields.h"
#include "platform/ui/UIWidget.h"

namespace Platform {

void UITable::Layout(const std::vector<GameObject*>& list) {
  // Zero or a negative count means one column, which also keeps the divisions below from dividing
  // by zero.
  const std::size_t perRow = columns > 0 ? static_cast<std::size_t>(columns) : 1;
  std::vector<UIBounds> cells;
  for (GameObject* ch : list) cells.push_back(UIBounds::Of(ch, ch));
  // Column widths and row heights: the largest cell of each.
  std::vector<float> colWidth(perRow, 0), rowHeight((list.size() + perRow - 1) / perRow, 0);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    colWidth[i % perRow] = std::max(colWidth[i % perRow], cells[i].size().x);
    rowHeight[i / perRow] = std::max(rowHeight[i / perRow], cells[i].size().y);
  }
  float y = 0;
  for (std::size_t row = 0; row < rowHeight.size(); ++row) {
    float x = 0;
    for (std::size_t col = 0; col < perRow; ++col) {
      const std::size_t i = row * perRow + col;
      // The last row may be short: 5 cells in rows of 2 make 3 rows, and i = 5 ends the third.
      if (i >= list.size()) break;
      Transform& t = UITransformOf(list[i]);
      // The cell's top-left corner goes to (x + padding, y - padding).
      t.localPosition.x = x + padding.x - cells[i].min.x;
      t.localPosition.y = y - padding.y - cells[i].max.y;
      x += colWidth[col] + 2 * padding.x;
    }
    y -= rowHeight[row] + 2 * padding.y;
  }
}

void UITable::Deserialize(const nlohmann::json& f, TemplateContext& ctx) {
  UILayoutGroup::Deserialize(f, ctx);
  UIFields::Read(f, "columns", columns);
  UIFields::Read(f, "paddingX", padding.x);
  UIFields::Read(f, "paddingY", padding.y);
}

}  // namespace Platform
