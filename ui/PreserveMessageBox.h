#pragma once
// The "preserve" message box: a message box with a tip line and a grid of
// link icons cloned from icon templates.
#include <string>

#include "platform/ui/UIGrid.h"
#include "ui/MessageBox.h"

namespace SorvaHot {

class PreserveMessageBox : public MessageBox {
 public:
  SORVA_COMPONENT(PreserveMessageBox)
  Platform::Handle<Platform::UILabel> tipLabel;
  Platform::Handle<Platform::UIGrid> iconGrid;
  Platform::Handle<MessageBoxButton> iconItem;
  Platform::Handle<MessageBoxButton> fb;
  Platform::Handle<MessageBoxButton> discord;
  Platform::Handle<MessageBoxButton> wechat;

  void SetTipText(const std::string& tip);
  // "logo_fb", "logo_wechat" and "logo_discord" pick their own templates;
  // any other name (or none) the generic one. No sprite is set from it.
  MessageBoxButton* GetMessageBoxButtonByName(const std::string& name) const;
  // A clone of the chosen template under the grid, captioned and bound;
  // nothing when that template is absent.
  void AddIconBtnToGrid(const std::string& spriteName, Callback<MessageBox*> onClicked, const std::string& text = "");

  void RemapReferences(const Platform::Remapper& r) override;
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;
};

}  // namespace SorvaHot
