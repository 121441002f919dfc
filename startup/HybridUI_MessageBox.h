#pragma once
// The start screen's modal message box: one message and a row of buttons.
// Every button hands the box to its action; only an action closes the box
// (by destroying its object). Boxes stack by panel depth: each enabled box
// counts once in _showingCount and takes the new count as its depth.
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UIGrid.h"
#include "platform/ui/UILabel.h"
#include "startup/ButtonInfo.h"

namespace SorvaHybrid {

class HybridUI_Button;

class HybridUI_MessageBox : public Platform::MonoBehaviour {
 public:
  SORVA_COMPONENT(HybridUI_MessageBox)
  HybridUI_MessageBox() = default;
  // A copy has not been counted yet, whatever its original was.
  HybridUI_MessageBox(const HybridUI_MessageBox& o)
      : MonoBehaviour(o), _panel(o._panel), _message(o._message), _buttonGrid(o._buttonGrid),
        _buttonTemplate(o._buttonTemplate) {}

  Platform::Handle<Platform::UIPanel> _panel;
  Platform::Handle<Platform::UILabel> _message;
  Platform::Handle<Platform::UIGrid> _buttonGrid;
  Platform::Handle<Platform::GameObject> _buttonTemplate;

  // Boxes whose objects are enabled now; never below 0.
  static int _showingCount;

  // Message text and buttons; no (or an empty) array gives one blue "yes"
  // button that destroys the box.
  void Init(const std::string& message, const std::optional<std::vector<ButtonInfo>>& infos = std::nullopt);
  void AddButton(int index, const ButtonInfo& info);
  // Click guard: the button's collider is off while its action runs, and
  // on again afterwards whatever the action raised.
  void OnButtonClick(HybridUI_Button* button);
  void JustClose() {}

  // OnButtonClick for the toolkit's event handling (sender: the button object).
  void OnButtonClickFrom(Platform::GameObject* sender);

  void RemapReferences(const Platform::Remapper& r) override;
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Uncount();
  bool counted_ = false;
};

}  // namespace SorvaHybrid
