#pragma once
// The channel login panel: the player types a mobile number, asks for a
// check code by SMS, types it and confirms; the SSO server answers with a
// user id and an auth key, which go to the identity store. A refused code
// request with error 1042 offers anonymous play. Code requests are spaced
// by a countdown (180 s, then 60 s more per code) that is saved on a normal
// quit under "yufee" and restored at the next start. While the consent
// preference says "not yet agreed" the consent screen is opened.
//
// The typed number is stored in the clear under "yufee" (it is what the
// player typed, needed to resume the countdown); the SMS code and the
// number travel only in the body of a form POST, never in a URL or a log.
// Main thread only.
#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/net/WebForm.h"
#include "platform/ui/UIGrid.h"
#include "startup/HybridUI_AuthInput.h"

namespace SorvaHybrid::Auth {

// Ordinal comparison ignoring ASCII case.
struct CaselessLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

class HybridUI_Auth : public Platform::MonoBehaviour {
 public:
  SORVA_COMPONENT(HybridUI_Auth)

  struct UIData {
    std::string Cellphone;
    float CheckCD = 0;
    int NextCheckCD = 180;
    // The engine's record mapping: missing fields keep their defaults;
    // nullopt when the text is not a JSON object of this shape.
    static std::optional<UIData> FromJson(const std::string& text);
    std::string ToJson() const;
  };
  struct RespondSimpleUser {
    long long id = 0;
    std::string au_k;
  };
  struct RespondData {
    int action = 0;
    bool succ = false;
    int err = 0;
    int err_t = 0;
    std::optional<RespondSimpleUser> user;
    static std::optional<RespondData> FromJson(const std::string& text);
  };

  Platform::Handle<HybridUI_AuthInput> _cellphone;
  Platform::Handle<HybridUI_AuthInput> _check;
  Platform::Handle<Platform::UILabel> _sendCheckCountDown;
  Platform::Handle<HybridUI_AuthButton> _btnSendCheck;
  Platform::Handle<HybridUI_AuthButton> _btnConfirm;
  Platform::Handle<Platform::GameObject> _block;
  Platform::Handle<Platform::GameObject> _wrongCellphone;
  Platform::Handle<Platform::GameObject> _eulaObj;
  Platform::Handle<Platform::GameObject> _anonymousBtn;
  Platform::Handle<Platform::UIGrid> _buttonGrid;
  Platform::Handle<Platform::GameObject> _anonymousObj;
  static constexpr const char* _DATA_KEY = "yufee";
  static constexpr int _CD_GROWTH = 60;
  static constexpr int _uiElementCount = 4;
  std::array<bool, _uiElementCount> _uiStatus{true, true, true, true};
  std::set<std::string, CaselessLess> _invalidCellphones;
  std::set<std::string, CaselessLess> _validCellphones;
  std::optional<std::string> _id;
  std::optional<std::string> _authKey;
  UIData _uidata;
  // SSO base URLs for the requests, taken on the first request.
  std::optional<std::vector<std::string>> _ssos;

  bool Success() const { return _success; }
  void SetSuccess(bool v) { _success = v; }

  void OnSendCheckClick();
  void OnConfirmClick();
  void OnAnonymousClick();
  void AnonymousCancel();
  void AnonymousConfirm();
  Platform::Routine PostData(std::string protocol, Platform::WebForm form, int retryCount, int timeout,
                             std::function<void(const RespondData&)> onSuccess);

  // Names under which templates bind the handlers above.
  static void RegisterMethods();

  void RemapReferences(const Platform::Remapper& r) override;
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;

 protected:
  void Awake() override;
  void Update() override;
  void OnApplicationQuit() override;

 private:
  // The four controls in the order phone input, code input, send, confirm.
  std::array<HybridUI_IAuthUI*, _uiElementCount> UIElements() const;
  static void SetShown(const Platform::Handle<Platform::GameObject>& obj, bool shown);
  bool _success = false;
};

}  // namespace SorvaHybrid::Auth
