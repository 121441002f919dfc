/*
 * Places, toggles and fills the cells of a list. The title and row classes pass their text to two
 * base helpers, one that builds coloured markup in a shared static buffer and one that writes the
 * text as it is. Both compare with the label's present text first and do nothing when the handle
 * is empty. Loading runs the base fields first, then resolves the label references of the derived
 * cell.
 */
#include "netprobe/HybridUI_NetCellBase.h"

#include "netprobe/HybridNetTestUtility.h"
#include "platform/ui/UIFields.h"
#include "platform/ui/UIWidget.h"

using Platform::UIFields::Read;
using Platform::UIFields::ReadRef;

void HybridUI_NetCellBase::UpdateHeight(float height) {
  auto& t = Platform::UITransformOf(gameObject());
  t.localPosition = {t.localPosition.x, height, 0.0f};
}

void HybridUI_NetCellBase::SetActive(bool active) {
  if (gameObject()) gameObject()->SetActive(active);
}

void HybridUI_NetCellBase::Deserialize(const nlohmann::json& fields, Platform::TemplateContext&) {
  Read(fields, "ExtraHeight1", ExtraHeight1);
  Read(fields, "ExtraHeight2", ExtraHeight2);
}

namespace {
// Main thread only, like every widget: one buffer for all cells.
std::string& Scratch() {
  static std::string s;
  return s;
}
}  // namespace

void HybridUI_NetCellBase::SetColored(const Platform::Handle<Platform::UILabel>& label,
                                      SorvaHybrid::ENetStrColor cType, std::string_view text) {
  Platform::UILabel* l = label.Get();
  if (!l) return;
  std::string& s = Scratch();
  // The buffer still holds the text of the previous call, whichever cell made it, so it is emptied
  // before it serves as output again.
  s.clear();
  SorvaHybrid::HybridNetTestUtility::GetNetColorStr(cType, text, s);
  // The finished markup is compared, not the bare text, so the same text under another cType can
  // still count as a change.
  if (l->text() != s) l->SetText(s);
}

void HybridUI_NetCellBase::SetPlain(const Platform::Handle<Platform::UILabel>& label, std::string_view text) {
  Platform::UILabel* l = label.Get();
  // The string is built only once the texts are known to differ.
  if (l && l->text() != text) l->SetText(std::string(text));
}

namespace SorvaHybrid {

void HybridUI_NetTitleItem::SetTitle(std::string_view text) {
  SetColored(labelTitle, ENetStrColor::Title, text);
}

void HybridUI_NetTitleItem::Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) {
  HybridUI_NetCellBase::Deserialize(fields, ctx);
  ReadRef(fields, "labelTitle", labelTitle, ctx);
}

void HybridUI_NetInfoItem::SetTestName(std::string_view text) {
  SetColored(lblName, ENetStrColor::Cell, text);
}

void HybridUI_NetInfoItem::SetTestState(std::string_view text) { SetPlain(lblState, text); }

void HybridUI_NetInfoItem::Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) {
  HybridUI_NetCellBase::Deserialize(fields, ctx);
  ReadRef(fields, "lblName", lblName, ctx);
  ReadRef(fields, "lblState", lblState, ctx);
}

}  // namespace SorvaHybrid
