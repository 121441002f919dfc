/*
 * Fills the engine's registries so that dialog templates can be turned into objects: component
 * types are registered under the names templates use, and handlers under the names their bindings
 * use. The widget toolkit and the camera are registered along with the dialogs, since boxes
 * contain both. It has to run before the first template is instantiated.
 */
#include "ui/UIDialogs.h"

#include "platform/engine/Template.h"
#include "platform/render/Camera.h"
#include "platform/ui/UIToolkit.h"
#include "ui/CNEULAUI.h"
#include "ui/GameButtonPanel.h"
#include "ui/GameFailedMessageBox.h"
#include "ui/GameRestart.h"
#include "ui/NetworkLogShow.h"
#include "ui/PreserveMessageBox.h"
#include "ui/ToastUI.h"

namespace SorvaHot {

void UIDialogs::RegisterComponents() {
  using Platform::ComponentRegistry;
  using Platform::UIMethods;
  Platform::UIToolkit::RegisterComponents();
  Platform::Camera::RegisterComponent();
  // The strings are lookup keys for the templates, separate from the C++ names. Changing one here
  // without changing the templates breaks the match.
  ComponentRegistry::Register<MessageBoxButton>("MessageBoxButton");
  ComponentRegistry::Register<MessageBox>("MessageBox");
  ComponentRegistry::Register<PreserveMessageBox>("PreserveMessageBox");
  ComponentRegistry::Register<ToastUI>("ToastUI");
  ComponentRegistry::Register<NetworkLogShow>("NetworkLogShow");
  ComponentRegistry::Register<GameButtonPanel>("GameButtonPanel");
  ComponentRegistry::Register<GameFailedMessageBox>("GameFailedMessageBox");
  ComponentRegistry::Register<GameRestart>("GameRestart");
  ComponentRegistry::Register<CNEULAUI>("CNEULAUI");

  // Each handler is registered together with its component type, under the name a template binds.
  UIMethods::Register<MessageBoxButton>("OnClick", &MessageBoxButton::OnClick);
  UIMethods::Register<MessageBox>("OnMaskClick", &MessageBox::OnMaskClick);
  UIMethods::Register<ToastUI>("TweenReverse", &ToastUI::TweenReverse);
  UIMethods::Register<NetworkLogShow>("OnCopyBtnClicked", &NetworkLogShow::OnCopyBtnClicked);
  UIMethods::Register<NetworkLogShow>("OnExitBtnClicked", &NetworkLogShow::OnExitBtnClicked);
  UIMethods::Register<GameButtonPanel>("ClickAIHelp", &GameButtonPanel::ClickAIHelp);
  UIMethods::Register<GameButtonPanel>("OnClearResourceClick", &GameButtonPanel::OnClearResourceClick);
  UIMethods::Register<GameFailedMessageBox>("OnClearCacheClick", &GameFailedMessageBox::OnClearCacheClick);
  UIMethods::Register<GameFailedMessageBox>("OnContactClick", &GameFailedMessageBox::OnContactClick);
  UIMethods::Register<GameFailedMessageBox>("OnReInstallClick", &GameFailedMessageBox::OnReInstallClick);
  // This class registers its handlers itself, so new ones belong there and not in this list.
  CNEULAUI::RegisterMethods();
}

}  // namespace SorvaHot
