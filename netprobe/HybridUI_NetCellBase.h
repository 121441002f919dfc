#pragma once
// Cells of the diagnostics screen: a section title per kind and a row per
// tested address. The screen copies its template cells under its scroll view
// and places them by UpdateHeight.
#include <string>
#include <string_view>

#include "netprobe/NetTestEnums.h"
#include "platform/engine/Object.h"
#include "platform/ui/UILabel.h"

// Extra space above (ExtraHeight1) and below (ExtraHeight2) the cell's own
// line.
class HybridUI_NetCellBase : public Platform::MonoBehaviour {
 public:
  int ExtraHeight1 = 0;
  int ExtraHeight2 = 0;

  // Local position := (current x, height, 0).
  void UpdateHeight(float height);
  void SetActive(bool active);
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;

 protected:
  HybridUI_NetCellBase() = default;
  HybridUI_NetCellBase(const HybridUI_NetCellBase&) = default;
  // Sets the label to <cType> markup around <text>, touching the label only
  // when the text differs (a redraw of an unchanged row allocates nothing).
  static void SetColored(const Platform::Handle<Platform::UILabel>& label, SorvaHybrid::ENetStrColor cType,
                         std::string_view text);
  static void SetPlain(const Platform::Handle<Platform::UILabel>& label, std::string_view text);
};

namespace SorvaHybrid {

class HybridUI_NetTitleItem : public HybridUI_NetCellBase {
 public:
  SORVA_COMPONENT(HybridUI_NetTitleItem)
  Platform::Handle<Platform::UILabel> labelTitle;

  void SetTitle(std::string_view text);
  void RemapReferences(const Platform::Remapper& r) override { r(labelTitle); }
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;
};

class HybridUI_NetInfoItem : public HybridUI_NetCellBase {
 public:
  SORVA_COMPONENT(HybridUI_NetInfoItem)
  Platform::Handle<Platform::UILabel> lblName;
  Platform::Handle<Platform::UILabel> lblState;

  void SetTestName(std::string_view text);
  void SetTestState(std::string_view text);
  void RemapReferences(const Platform::Remapper& r) override {
    r(lblName);
    r(lblState);
  }
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;
};

}  // namespace SorvaHybrid
