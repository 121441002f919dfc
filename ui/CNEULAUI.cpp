/*
 * Drives a consent screen through handlers that templates bind by name. The toggle's state is
 * copied into _hadCheckPolicy, which sets the agree button's colour and decides whether a click on
 * it stores the agreement or shows a tip. Tips and document pages are child objects that are
 * merely shown and hidden. RegisterMethods supplies the names, and Deserialize fills the handles
 * the handlers work on.
 */
#include "ui/CNEULAUI.h"

#include "bridge/GlobalBridge.h"
#include "platform/engine/Console.h"
#include "platform/engine/PlayerPrefs.h"
#include "platform/ui/UIFields.h"

namespace SorvaHot {
namespace {

bool IsShown(const Platform::Handle<Platform::GameObject>& obj) { return obj && obj->activeSelf(); }
void SetShown(const Platform::Handle<Platform::GameObject>& obj, bool shown) {
  if (auto* o = obj.Get()) o->SetActive(shown);
}

// Opens a page (and puts its scroll view back to the start) unless it is
// open already.
void OpenPage(const Platform::Handle<Platform::GameObject>& page, const Platform::Handle<Platform::UIScrollView>& scroll) {
  // A second click on an open page returns here, so the reader keeps their place in the text.
  if (!page || IsShown(page)) return;
  SetShown(page, true);
  if (auto* s = scroll.Get()) s->ResetPosition();
}

}  // namespace

void CNEULAUI::Start() {
  SetShown(tipsObject, false);
  SetShown(policyTipsObject, false);
  SetShown(upPartObj, false);
  SetShown(paPartObj, false);
  RefreshBtnColor();
}

// Only the colour changes: a grey button still takes clicks, and OnClickAgree answers them with
// the tip.
void CNEULAUI::RefreshBtnColor() {
  if (auto* b = _agreeBtn.Get()) b->defaultColor = _hadCheckPolicy ? glm::vec4(1, 1, 1, 1) : glm::vec4(0.5f, 0.5f, 0.5f, 1);
}

void CNEULAUI::ChangeBtnStatus() {
  // Without a toggle the last known state is kept.
  if (auto* t = _policy.Get()) _hadCheckPolicy = t->value();
  RefreshBtnColor();
}

void CNEULAUI::OnClickAgree() {
  Platform::Console::Log("CNEULAUI OnClickAgree Start!");
  if (_hadCheckPolicy) {
    Platform::Console::Log("CNEULAUI OnClickAgree HadCheckPolicy!");
    Platform::PlayerPrefs::SetInt(_cnEULAKey, 1);
    // Saved at once: agreeing must not be lost to a crash or a killed app.
    Platform::PlayerPrefs::Save();
    gameObject()->SetActive(false);
    if (closedAction) {
      // Calls a copy, so the callable stays alive even if the action replaces or clears
      // closedAction. The choice is already saved and the screen hidden by then.
      auto action = closedAction;
      action();
    }
  } else {
    OnShowPolicyTips();
  }
  Platform::Console::Log("CNEULAUI OnClickAgree End!");
}

void CNEULAUI::OnShowPolicyTips() {
  // The refusal tip gives way, so the two tips do not overlap.
  if (IsShown(tipsObject)) SetShown(tipsObject, false);
  if (!IsShown(policyTipsObject)) SetShown(policyTipsObject, true);
}

// Closes the tip and nothing more: the box is not ticked and no agreement is stored, so the player
// still has to do both.
void CNEULAUI::OnPolicyTipsClickAgree() { SetShown(policyTipsObject, false); }
void CNEULAUI::OnPolicyTipsClickCancel() { SetShown(policyTipsObject, false); }

void CNEULAUI::OnClickOppose() {
  if (!IsShown(tipsObject)) SetShown(tipsObject, true);
}

void CNEULAUI::OnClickCancel() { SetShown(tipsObject, false); }

void CNEULAUI::OnClickQuitGame() { GlobalBridge::QuitGame(); }

void CNEULAUI::OnClickUserProtocol() { OpenPage(upPartObj, upScroll); }
void CNEULAUI::OnClickUPBack() {
  if (IsShown(upPartObj)) SetShown(upPartObj, false);
}
void CNEULAUI::OnClickPrivacyAgreement() { OpenPage(paPartObj, paScroll); }
void CNEULAUI::OnClickPABack() {
  if (IsShown(paPartObj)) SetShown(paPartObj, false);
}

// These strings are what templates refer to, so renaming one breaks the templates that bind it.
// RefreshBtnColor and OnShowPolicyTips are absent because the code here calls them directly.
void CNEULAUI::RegisterMethods() {
  using M = void (CNEULAUI::*)();
  static constexpr std::pair<const char*, M> kMethods[] = {
      {"ChangeBtnStatus", &CNEULAUI::ChangeBtnStatus},
      {"OnClickAgree", &CNEULAUI::OnClickAgree},
      {"OnPolicyTipsClickAgree", &CNEULAUI::OnPolicyTipsClickAgree},
      {"OnPolicyTipsClickCancel", &CNEULAUI::OnPolicyTipsClickCancel},
      {"OnClickOppose", &CNEULAUI::OnClickOppose},
      {"OnClickCancel", &CNEULAUI::OnClickCancel},
      {"OnClickQuitGame", &CNEULAUI::OnClickQuitGame},
      {"OnClickUserProtocol", &CNEULAUI::OnClickUserProtocol},
      {"OnClickUPBack", &CNEULAUI::OnClickUPBack},
      {"OnClickPrivacyAgreement", &CNEULAUI::OnClickPrivacyAgreement},
      {"OnClickPABack", &CNEULAUI::OnClickPABack},
  };
  for (auto [name, method] : kMethods) Platform::UIMethods::Register<CNEULAUI>(name, method);
}

// Covers the same eight handles as Deserialize; a new handle field needs a line in both.
void CNEULAUI::RemapReferences(const Platform::Remapper& r) {
  r(tipsObject);
  r(policyTipsObject);
  r(upPartObj);
  r(paPartObj);
  r(upScroll);
  r(paScroll);
  r(_policy);
  r(_agreeBtn);
}

// The keys equal the field names, leading underscore included. closedAction is not read here: the
// opener sets it in code.
void CNEULAUI::Deserialize(const nlohmann::json& f, Platform::TemplateContext& ctx) {
  using Platform::UIFields::ReadRef;
  ReadRef(f, "tipsObject", tipsObject, ctx);
  ReadRef(f, "policyTipsObject", policyTipsObject, ctx);
  ReadRef(f, "upPartObj", upPartObj, ctx);
  ReadRef(f, "paPartObj", paPartObj, ctx);
  ReadRef(f, "upScroll", upScroll, ctx);
  ReadRef(f, "paScroll", paScroll, ctx);
  ReadRef(f, "_policy", _policy, ctx);
  ReadRef(f, "_agreeBtn", _agreeBtn, ctx);
}

}  // namespace SorvaHot
