#pragma once
// The consent screen (built-in template "CNEULAUI"): the player reads the
// user agreement and the privacy policy, ticks "have read" and agrees,
// refuses (a tip shows) or quits. Agreeing stores the integer preference
// "SORVA_CN_EULA_KEY" = 1 and saves it at once; the opener treats a value
// below 0, or none, as "not yet agreed". Main thread only.
#include <functional>
#include <string>

#include "platform/engine/Object.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIToggle.h"

namespace SorvaHot {

class CNEULAUI : public Platform::MonoBehaviour {
 public:
  SORVA_COMPONENT(CNEULAUI)
  Platform::Handle<Platform::GameObject> tipsObject;
  Platform::Handle<Platform::GameObject> policyTipsObject;
  Platform::Handle<Platform::GameObject> upPartObj;
  Platform::Handle<Platform::GameObject> paPartObj;
  Platform::Handle<Platform::UIScrollView> upScroll;
  Platform::Handle<Platform::UIScrollView> paScroll;
  Platform::Handle<Platform::UIToggle> _policy;
  Platform::Handle<Platform::UIButton> _agreeBtn;
  // Runs after a successful agreement, when set by the opener.
  std::function<void()> closedAction;
  static constexpr const char* _cnEULAKey = "SORVA_CN_EULA_KEY";
  bool _hadCheckPolicy = false;

  void RefreshBtnColor();
  void ChangeBtnStatus();
  void OnClickAgree();
  void OnShowPolicyTips();
  void OnPolicyTipsClickAgree();
  void OnPolicyTipsClickCancel();
  void OnClickOppose();
  void OnClickCancel();
  void OnClickQuitGame();
  void OnClickUserProtocol();
  void OnClickUPBack();
  void OnClickPrivacyAgreement();
  void OnClickPABack();

  // Names under which templates bind the handlers above.
  static void RegisterMethods();

  void RemapReferences(const Platform::Remapper& r) override;
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;

 protected:
  void Start() override;
};

}  // namespace SorvaHot
