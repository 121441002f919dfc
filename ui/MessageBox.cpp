/*
 * Implements the message box, its countdown and its buttons. SetData stores a button's callback,
 * and OnClick passes it the box, which it may close. Start launches the countdown from timeLeft,
 * so the time has to be set before then; the countdown only updates and hides its label and leaves
 * the box open. Support and the network log are opened through shared helpers.
 */
#include "ui/MessageBox.h"

#include <cstdio>

#include "bridge/GlobalBridge.h"
#include "platform/engine/Time.h"
#include "platform/ui/UIFields.h"
#include "ui/NetworkLogShow.h"
#include "ui/SupportSdk.h"
#include "ui/UICommon.h"

namespace SorvaHot {

using Platform::UIFields::Read;
using Platform::UIFields::ReadRef;

// ---- MessageBoxButton ----

void MessageBoxButton::SetData(const std::string& text, Callback<MessageBox*> onClicked) {
  if (auto* l = label.Get()) l->SetText(text);
  OnClicked = std::move(onClicked);
}

void MessageBoxButton::OnClick() {
  // A button without a callback ignores the click and leaves the box open.
  if (!OnClicked) return;
  // The callback may close the box and destroy this button: keep a copy.
  auto cb = OnClicked;
  // The callback receives nullptr when the box is already gone, so it should check before use.
  cb(messageBox.Get());
}

void MessageBoxButton::RemapReferences(const Platform::Remapper& r) {
  r(label);
  r(sprite);
  r(messageBox);
}

void MessageBoxButton::Deserialize(const nlohmann::json& f, Platform::TemplateContext& ctx) {
  ReadRef(f, "label", label, ctx);
  ReadRef(f, "sprite", sprite, ctx);
  ReadRef(f, "messageBox", messageBox, ctx);
}

// ---- MessageBox ----

void MessageBox::Close() {
  // Makes a countdown that wakes once more stop instead of drawing another second.
  timeLeft = 0;
  UICommon::RemoveMessageBox(this);
  Platform::Object::Destroy(gameObject());
}

void MessageBox::OnMaskClick() {
  if (outSideClosed) Close();
}

void MessageBox::InitAIHelp() {
  aiHelpInitTime = static_cast<float>(Platform::Time::realtimeSinceStartup());
  InitSupportSdk();
}

void MessageBox::OpenAIHelp() {
  // Strictly more than 8: after InitAIHelp at 10.0 s, a click at 18.0 still shows the toast and
  // one at 18.5 opens the FAQ.
  if (Platform::Time::realtimeSinceStartup() - static_cast<double>(aiHelpInitTime) > 8.0) {
    OpenSupportFaq(GlobalBridge::BaseDefine_GetUserId());
  } else {
    UICommon::ShowToast(GlobalBridge::LocalizationManager_GetString("hearted_loading"));
  }
}

void MessageBox::OpenNetworkLog() {
  if (!NetworkLogShow::Shown()) NetworkLogShow::Show();
}

// 93784 s is 1 day and 7384 s, giving "1.02:03:04"; 7384 alone gives "02:03:04". Hours, minutes
// and seconds are padded to two digits, days are not.
std::string MessageBox::TimeSpanText(int seconds) {
  const int days = seconds / 86400, rest = seconds % 86400;
  char buf[48];
  if (days > 0) {
    std::snprintf(buf, sizeof buf, "%d.%02d:%02d:%02d", days, rest / 3600, rest / 60 % 60, rest % 60);
  } else {
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", rest / 3600, rest / 60 % 60, rest % 60);
  }
  return buf;
}

void MessageBox::Start() {
  if (timeLeft > 0) {
    // Without a timer label no countdown runs, and timeLeft keeps its value.
    if (auto* t = timerLabel.Get()) {
      t->gameObject()->SetActive(true);
      StartCoroutine(Countdown());
    }
  }
  if (auto* u = uidLabel.Get()) u->SetText(GlobalBridge::BaseDefine_GetUserId());
}

Platform::Routine MessageBox::Countdown() {
  for (;;) {
    // Looked up again on each pass, because the label may be destroyed during the wait.
    Platform::UILabel* t = timerLabel.Get();
    if (!t) co_return;
    if (timeLeft <= 0) {
      t->gameObject()->SetActive(false);
      co_return;
    }
    // The label shows the value from before the decrement. From 3 it reads 00:00:03, 00:00:02 and
    // 00:00:01, a second each, and the fourth pass finds 0 and hides it.
    const int s = timeLeft;
    timeLeft = s - 1;
    t->SetText(TimeSpanText(s));
    co_await Platform::WaitForSeconds(1);
  }
}

void MessageBox::RemapReferences(const Platform::Remapper& r) {
  r(titleLabel);
  r(timerLabel);
  r(uidLabel);
  r(button1);
  r(button2);
  r(uiCamera);
  r(officalButton);
  r(networkButton);
}

void MessageBox::Deserialize(const nlohmann::json& f, Platform::TemplateContext& ctx) {
  ReadRef(f, "titleLabel", titleLabel, ctx);
  ReadRef(f, "timerLabel", timerLabel, ctx);
  ReadRef(f, "uidLabel", uidLabel, ctx);
  ReadRef(f, "button1", button1, ctx);
  ReadRef(f, "button2", button2, ctx);
  ReadRef(f, "uiCamera", uiCamera, ctx);
  Read(f, "outSideClosed", outSideClosed);
  ReadRef(f, "officalButton", officalButton, ctx);
  ReadRef(f, "networkButton", networkButton, ctx);
  Read(f, "aiHelpInitTime", aiHelpInitTime);
  // A template may carry its own countdown; StartTimer, called after loading and before Start,
  // overrides it.
  Read(f, "timeLeft", timeLeft);
}

}  // namespace SorvaHot
