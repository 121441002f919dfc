#pragma once
// The game's modal message box (the component on the root of a box
// template) and its buttons. A button hands its box to its callback and
// never closes the box itself; a callback calls Close when it wants the box
// gone. Boxes are opened and stacked by UICommon. Main thread only.
#include <string>

#include "base/Callbacks.h"
#include "platform/engine/Object.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UIWidget.h"

namespace SorvaHot {

class MessageBox;

class MessageBoxButton : public Platform::MonoBehaviour {
 public:
  SORVA_COMPONENT(MessageBoxButton)
  Platform::Handle<Platform::UILabel> label;
  Platform::Handle<Platform::UISprite> sprite;
  Callback<MessageBox*> OnClicked;
  Platform::Handle<MessageBox> messageBox;

  // Caption (when the button has a label) and callback.
  void SetData(const std::string& text, Callback<MessageBox*> onClicked);
  // Bound to the button's click: the callback, with the box.
  void OnClick();

  void RemapReferences(const Platform::Remapper& r) override;
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;
};

class MessageBox : public Platform::MonoBehaviour {
 public:
  SORVA_COMPONENT(MessageBox)
  Platform::Handle<Platform::UILabel> titleLabel;
  Platform::Handle<Platform::UILabel> timerLabel;
  Platform::Handle<Platform::UILabel> uidLabel;
  Platform::Handle<MessageBoxButton> button1;
  Platform::Handle<MessageBoxButton> button2;
  Platform::Handle<Platform::UICamera> uiCamera;
  bool outSideClosed = false;
  Platform::Handle<MessageBoxButton> officalButton;
  Platform::Handle<MessageBoxButton> networkButton;
  float aiHelpInitTime = 0;
  int timeLeft = 0;

  // Leaves the stack (closing every box opened after this one) and
  // destroys the box.
  void Close();
  // Bound to the background mask.
  void OnMaskClick();
  // Seconds of the countdown; read when the box starts.
  void StartTimer(int seconds) { timeLeft = seconds; }
  void InitAIHelp();
  // The support FAQ once the SDK has had more than 8 s since InitAIHelp,
  // else the "hearted_loading" toast.
  void OpenAIHelp();
  void OpenNetworkLog();

  // "hh:mm:ss", with "d." in front from one day up.
  static std::string TimeSpanText(int seconds);

  void RemapReferences(const Platform::Remapper& r) override;
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;

 protected:
  void Start() override;

 private:
  Platform::Routine Countdown();
};

}  // namespace SorvaHot
