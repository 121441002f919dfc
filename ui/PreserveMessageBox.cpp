/*
 * Fills the extra parts of a message box: the tip line and a grid of icon buttons. Each icon is
 * cloned from a template chosen by name, placed under the grid, given its caption and callback,
 * and then made active. Adding an icon does not lay out the grid, so the caller repositions it
 * after the last one.
 */
#include "ui/PreserveMessageBox.h"

#include "platform/ui/UIFields.h"
#include "ui/UICommon.h"

namespace SorvaHot {

void PreserveMessageBox::SetTipText(const std::string& tip) {
  if (auto* l = tipLabel.Get()) l->SetText(tip);
}

MessageBoxButton* PreserveMessageBox::GetMessageBoxButtonByName(const std::string& name) const {
  if (name == "logo_fb") return fb.Get();
  if (name == "logo_wechat") return wechat.Get();
  if (name == "logo_discord") return discord.Get();
  // "logo_aihelp", for example, ends up here.
  return iconItem.Get();
}

void PreserveMessageBox::AddIconBtnToGrid(const std::string& spriteName, Callback<MessageBox*> onClicked,
                                          const std::string& text) {
  MessageBoxButton* tmpl = GetMessageBoxButtonByName(spriteName);
  auto* grid = iconGrid.Get();
  if (!tmpl || !grid) return;
  Platform::GameObject* clone = Platform::GameObject::Instantiate(tmpl->gameObject());
  auto* button = clone ? clone->GetComponent<MessageBoxButton>() : nullptr;
  if (!button) return;
  UICommon::AddToParent(clone, grid->gameObject());
  button->SetData(text, std::move(onClicked));
  clone->SetActive(true);
}

void PreserveMessageBox::RemapReferences(const Platform::Remapper& r) {
  MessageBox::RemapReferences(r);
  r(tipLabel);
  r(iconGrid);
  r(iconItem);
  r(fb);
  r(discord);
  r(wechat);
}

void PreserveMessageBox::Deserialize(const nlohmann::json& f, Platform::TemplateContext& ctx) {
  // The base part comes first here and in RemapReferences; a new reference field needs a line in
  // both.
  MessageBox::Deserialize(f, ctx);
  using Platform::UIFields::ReadRef;
  ReadRef(f, "tipLabel", tipLabel, ctx);
  ReadRef(f, "iconGrid", iconGrid, ctx);
  ReadRef(f, "iconItem", iconItem, ctx);
  ReadRef(f, "fb", fb, ctx);
  ReadRef(f, "discord", discord, ctx);
  ReadRef(f, "wechat", wechat, ctx);
}

}  // namespace SorvaHot
