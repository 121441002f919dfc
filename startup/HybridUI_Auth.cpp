#include "startup/HybridUI_Auth.h"

#include <cmath>
#include <exception>
#include <strings.h>

#include "base/Format.h"
#include "base/RuntimeData.h"
#include "bridge/HybridDuplicate.h"
#include "netprobe/SSOTesterHttpWebRequest.h"
#include "platform/engine/Console.h"
#include "platform/engine/PlayerPrefs.h"
#include "platform/engine/Template.h"
#include "platform/engine/Time.h"
#include "platform/net/HttpRequest.h"
#include "platform/ui/UIFields.h"

namespace SorvaHybrid::Auth {
namespace {

using Testers = SorvaHot::SSOTester::SSOTesterBase<SorvaHot::SSOTester::SSOTesterHttpWebRequest>;

// Replies are a few hundred bytes; anything far larger is not one.
constexpr uint64_t kMaxReplyBytes = 64 * 1024;

// The engine's record mapping of one field: a missing key keeps the
// default; a value of another type fails the whole record.
template <class T>
void Field(const nlohmann::json& j, const char* key, T& out) {
  if (auto it = j.find(key); it != j.end() && !it->is_null()) out = it->get<T>();
}

}  // namespace

bool CaselessLess::operator()(const std::string& a, const std::string& b) const {
  return ::strcasecmp(a.c_str(), b.c_str()) < 0;
}

// ---- records ----

std::optional<HybridUI_Auth::UIData> HybridUI_Auth::UIData::FromJson(const std::string& text) {
  try {
    auto j = nlohmann::json::parse(text);
    if (!j.is_object()) return std::nullopt;
    UIData d;
    Field(j, "Cellphone", d.Cellphone);
    Field(j, "CheckCD", d.CheckCD);
    Field(j, "NextCheckCD", d.NextCheckCD);
    return d;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string HybridUI_Auth::UIData::ToJson() const {
  nlohmann::ordered_json j;
  j["Cellphone"] = Cellphone;
  j["CheckCD"] = CheckCD;
  j["NextCheckCD"] = NextCheckCD;
  return j.dump();
}

std::optional<HybridUI_Auth::RespondData> HybridUI_Auth::RespondData::FromJson(const std::string& text) {
  try {
    auto j = nlohmann::json::parse(text);
    if (!j.is_object()) return std::nullopt;
    RespondData r;
    Field(j, "action", r.action);
    Field(j, "succ", r.succ);
    Field(j, "err", r.err);
    Field(j, "err_t", r.err_t);
    if (auto it = j.find("user"); it != j.end() && it->is_object()) {
      RespondSimpleUser u;
      Field(*it, "id", u.id);
      Field(*it, "au_k", u.au_k);
      r.user = u;
    }
    return r;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// ---- panel ----

void HybridUI_Auth::SetShown(const Platform::Handle<Platform::GameObject>& obj, bool shown) {
  if (auto* o = obj.Get()) o->SetActive(shown);
}

std::array<HybridUI_IAuthUI*, HybridUI_Auth::_uiElementCount> HybridUI_Auth::UIElements() const {
  return {_cellphone.Get(), _check.Get(), _btnSendCheck.Get(), _btnConfirm.Get()};
}

void HybridUI_Auth::Awake() {
  _uiStatus = {true, true, true, true};
  std::optional<UIData> saved;
  const std::string text = Platform::PlayerPrefs::GetString(_DATA_KEY, "");
  if (!text.empty()) {
    saved = UIData::FromJson(text);
    Platform::PlayerPrefs::DeleteKey(_DATA_KEY);
    Platform::PlayerPrefs::Save();
  }
  _uidata = saved ? *saved : UIData{};
  if (auto* phone = _cellphone.Get()) phone->SetValue(_uidata.Cellphone);
  if (auto* code = _check.Get()) code->SetValue("");
  if (_uidata.CheckCD <= 0) {
    _uiStatus[0] = _uiStatus[2] = true;
  } else {
    _uiStatus[0] = _uiStatus[2] = false;
    if (_uidata.Cellphone.find_first_not_of(" \t\r\n") != std::string::npos) _validCellphones.insert(_uidata.Cellphone);
  }
  if (Platform::PlayerPrefs::GetInt("SORVA_CN_EULA_KEY", -1) < 0 && !Platform::GameObject::Find("CNEULAUI"))
    Platform::TemplateLoader::InstantiateResource("CNEULAUI");
}

void HybridUI_Auth::Update() {
  auto* phone = _cellphone.Get();
  const bool running = _uidata.CheckCD > 0;
  if (running) {
    _uidata.CheckCD -= static_cast<float>(Platform::Time::deltaTime());
    if (_uidata.CheckCD > 0) {
      const int whole = static_cast<int>(std::trunc(_uidata.CheckCD));
      if (auto* l = _sendCheckCountDown.Get()) l->SetText(SorvaHot::Format("{0}:{1:D02}", whole / 60, whole % 60));
    } else {
      _uiStatus[0] = true;
      if (auto* l = _sendCheckCountDown.Get()) l->SetText("");
    }
  }
  const std::string number = phone ? phone->Value() : std::string();
  if (!running) _uiStatus[2] = phone && phone->Pass();
  _uiStatus[3] = _validCellphones.count(number) > 0;
  auto elements = UIElements();
  for (int i = 0; i < _uiElementCount; ++i)
    if (elements[i]) elements[i]->SetIsEnabled(_uiStatus[i]);
  if (_invalidCellphones.count(number)) {
    SetShown(_wrongCellphone, true);
    if (auto* b = _btnSendCheck.Get()) b->SetIsEnabled(false);
  } else {
    SetShown(_wrongCellphone, false);
  }
}

void HybridUI_Auth::OnSendCheckClick() {
  if (_uidata.CheckCD > 0) return;
  auto* phone = _cellphone.Get();
  if (!phone) return;
  if (!phone->Pass()) {
    phone->Notify();
    return;
  }
  StopAllCoroutines();
  Platform::WebForm form;
  form.AddField("cell_num", phone->Value());
  Platform::Handle<HybridUI_Auth> self(this);
  StartCoroutine(PostData("douyinQuerySMS", std::move(form), 3, 10, [self](const RespondData& reply) {
    HybridUI_Auth* p = self.Get();
    if (!p || !p->_cellphone) return;
    const std::string number = p->_cellphone->Value();
    if (reply.succ) {
      p->_uidata.Cellphone = number;
      p->_uiStatus[0] = p->_uiStatus[2] = false;
      p->_uidata.CheckCD = static_cast<float>(p->_uidata.NextCheckCD);
      p->_uidata.NextCheckCD += _CD_GROWTH;
      p->_validCellphones.insert(number);
    } else {
      p->_invalidCellphones.insert(number);
      if (reply.err == 1042) {
        SetShown(p->_anonymousBtn, true);
        if (auto* g = p->_buttonGrid.Get()) g->Reposition();
      }
    }
  }));
}

void HybridUI_Auth::OnConfirmClick() {
  auto* phone = _cellphone.Get();
  auto* code = _check.Get();
  if (!phone || !code) return;
  const bool phonePassed = phone->Pass();
  if (!phonePassed) phone->Notify();
  if (!code->Pass()) {
    code->ClearContent();
    code->Notify();
    return;
  }
  if (!phonePassed) return;
  StopAllCoroutines();
  Platform::WebForm form;
  form.AddField("channel", "cell");
  form.AddField("ch_uid", _uidata.Cellphone);
  form.AddField("v_code", code->Value());
  Platform::Handle<HybridUI_Auth> self(this);
  StartCoroutine(PostData("douyinQueryUser", std::move(form), 3, 10, [self](const RespondData& reply) {
    HybridUI_Auth* p = self.Get();
    if (!p || !reply.succ || !reply.user) return;
    p->_id = reply.user->id > 0 ? std::optional<std::string>(std::to_string(reply.user->id)) : std::nullopt;
    p->_authKey = reply.user->au_k;
    auto* code = p->_check.Get();
    if (!p->_id || p->_id->empty() || !p->_authKey || p->_authKey->empty()) {
      if (code) {
        code->ClearContent();
        code->Notify();
      }
      return;
    }
    if (!HybridDuplicate::SaveAuthKey(*p->_authKey, *p->_id)) {
      // Not stored: the player would be logged out at the next start, so the
      // login does not count; the panel stays for another try.
      Platform::Console::Error("HybridUI_Auth: the login could not be stored");
      return;
    }
    p->_success = true;
    p->gameObject()->SetActive(false);
  }));
}

void HybridUI_Auth::OnAnonymousClick() { SetShown(_anonymousObj, true); }
void HybridUI_Auth::AnonymousCancel() { SetShown(_anonymousObj, false); }
void HybridUI_Auth::AnonymousConfirm() {
  _success = true;
  gameObject()->SetActive(false);
}

void HybridUI_Auth::OnApplicationQuit() {
  StopAllCoroutines();
  Platform::PlayerPrefs::SetString(_DATA_KEY, _uidata.ToJson());
  Platform::PlayerPrefs::Save();
}

Platform::Routine HybridUI_Auth::PostData(std::string protocol, Platform::WebForm form, int retryCount, int timeout,
                                          std::function<void(const RespondData&)> onSuccess) {
  SetShown(_block, true);
  if (!_ssos) {
    const std::vector<std::string> all = SorvaBuild::RuntimeData::ServerSSOUrls();
    std::vector<std::string> passed;
    for (int i : Testers::PassedCollection())
      if (i >= 0 && static_cast<size_t>(i) < all.size()) passed.push_back(all[i]);
    _ssos = std::move(passed);
  }
  const std::vector<std::string> bases = *_ssos;
  for (const std::string& base : bases) {
    for (int attempt = 0; attempt < retryCount; ++attempt) {
      auto request = Platform::HttpRequest::Post(base + protocol, form);
      request.SetTimeout(timeout);
      request.SetMaxBodySize(kMaxReplyBytes);
      if (!request.Send()) continue;
      auto done = [request] { return request.isDone(); };
      co_await Platform::WaitUntil(done);
      if (request.result() != Platform::HttpResult::Success || request.text().empty()) continue;
      try {
        auto reply = RespondData::FromJson(request.text());
        if (!reply) continue;
        onSuccess(*reply);
      } catch (const std::exception& e) {
        Platform::Console::Error(std::string("HybridUI_Auth: reply handling failed: ") + e.what());
        continue;
      }
      SetShown(_block, false);
      co_return;
    }
  }
  SetShown(_block, false);
}

void HybridUI_Auth::RegisterMethods() {
  using Platform::UIMethods;
  UIMethods::Register<HybridUI_Auth>("OnSendCheckClick", &HybridUI_Auth::OnSendCheckClick);
  UIMethods::Register<HybridUI_Auth>("OnConfirmClick", &HybridUI_Auth::OnConfirmClick);
  UIMethods::Register<HybridUI_Auth>("OnAnonymousClick", &HybridUI_Auth::OnAnonymousClick);
  UIMethods::Register<HybridUI_Auth>("AnonymousCancel", &HybridUI_Auth::AnonymousCancel);
  UIMethods::Register<HybridUI_Auth>("AnonymousConfirm", &HybridUI_Auth::AnonymousConfirm);
  UIMethods::Register<HybridUI_AuthInput>("OnValueChange", &HybridUI_AuthInput::OnValueChange);
}

void HybridUI_Auth::RemapReferences(const Platform::Remapper& r) {
  r(_cellphone);
  r(_check);
  r(_sendCheckCountDown);
  r(_btnSendCheck);
  r(_btnConfirm);
  r(_block);
  r(_wrongCellphone);
  r(_eulaObj);
  r(_anonymousBtn);
  r(_buttonGrid);
  r(_anonymousObj);
}

void HybridUI_Auth::Deserialize(const nlohmann::json& f, Platform::TemplateContext& ctx) {
  using Platform::UIFields::ReadRef;
  ReadRef(f, "_cellphone", _cellphone, ctx);
  ReadRef(f, "_check", _check, ctx);
  ReadRef(f, "_sendCheckCountDown", _sendCheckCountDown, ctx);
  ReadRef(f, "_btnSendCheck", _btnSendCheck, ctx);
  ReadRef(f, "_btnConfirm", _btnConfirm, ctx);
  ReadRef(f, "_block", _block, ctx);
  ReadRef(f, "_wrongCellphone", _wrongCellphone, ctx);
  ReadRef(f, "_eulaObj", _eulaObj, ctx);
  ReadRef(f, "_anonymousBtn", _anonymousBtn, ctx);
  ReadRef(f, "_buttonGrid", _buttonGrid, ctx);
  ReadRef(f, "_anonymousObj", _anonymousObj, ctx);
}

}  // namespace SorvaHybrid::Auth
