/*
 * Manages a single viewer object that renders the collected log as table rows. The static calls go
 * through a handle that is refilled on demand, and each showing rebuilds the captions and rows
 * from the collector before the object is made visible. Failures logged while the viewer is open
 * appear at the next showing, whereas the copy button reads the collector at the time of the
 * click.
 */
#include "ui/NetworkLogShow.h"

#include "bridge/GlobalBridge.h"
#include "bridge/PlatformUtilies.h"
#include "platform/ui/UIFields.h"
#include "ui/DialogAssets.h"
#include "ui/NetworkLogCollect.h"
#include "ui/UICommon.h"

namespace SorvaHot {

Platform::Handle<NetworkLogShow> NetworkLogShow::_instance;

NetworkLogShow* NetworkLogShow::Instance() {
  if (auto* v = _instance.Get()) return v;
  auto* viewer = DialogAssets::InstantiateWith<NetworkLogShow>(DialogAssets::LoadTemplate("NetworkLogShow"), "NetworkLogShow");
  if (!viewer) return nullptr;
  Platform::Object::DontDestroyOnLoad(viewer->gameObject());
  _instance = Platform::Handle<NetworkLogShow>(viewer);
  return viewer;
}

bool NetworkLogShow::Shown() {
  // Asks the handle directly, because Instance() would build a viewer just to answer. The handle
  // may still reach a viewer already marked for destruction, hence the extra test.
  auto* v = _instance.Get();
  return v && !v->IsDestroying() && v->gameObject()->activeSelf();
}

void NetworkLogShow::Init() {
  if (auto* v = Instance()) v->gameObject()->SetActive(false);
}

void NetworkLogShow::Hide() { Init(); }

void NetworkLogShow::Show() {
  auto* v = Instance();
  if (!v) return;
  if (auto* l = v->_copyBtnLabel.Get()) l->SetText(GlobalBridge::LocalizationManager_GetString("Copy"));
  if (auto* l = v->_exitBtnLabel.Get()) l->SetText(GlobalBridge::LocalizationManager_GetString("ok"));
  if (auto* l = v->_tipLabel.Get()) l->SetText(GlobalBridge::LocalizationManager_GetString("Network_Detection_Tip"));
  // A log with two entries gives three rows: the short digest, then the detailed text of each
  // entry. An empty log still gives one row, with empty text.
  if (auto* table = v->_showTable.Get()) {
    for (auto& child : table->gameObject()->children()) Platform::Object::Destroy(child.get());
    v->AddNewLogInfo(NetworkLogCollect::GetAbstractInfo());
    for (const auto& e : NetworkLogCollect::GetDetailErrors()) v->AddNewLogInfo(e.DetailedMsg());
    table->Reposition();
  }
  v->gameObject()->SetActive(true);
}

void NetworkLogShow::TryDestory() {
  if (auto* v = _instance.Get()) Platform::Object::Destroy(v->gameObject());
  // Emptied at once, so that the next Instance() builds a new viewer instead of returning the one
  // being destroyed.
  _instance.Reset();
}

void NetworkLogShow::AddNewLogInfo(const std::string& text) {
  auto* row = _logGo.Get();
  auto* table = _showTable.Get();
  if (!row || !table) return;
  Platform::GameObject* clone = Platform::GameObject::Instantiate(row);
  if (auto* label = clone->GetComponentInChildren<Platform::UILabel>()) label->SetText(text);
  // Made active explicitly, so the row shows even if the object it was cloned from is inactive.
  clone->SetActive(true);
  UICommon::AddToParent(clone, table->gameObject());
}

void NetworkLogShow::OnCopyBtnClicked() {
  PlatformUtilies::setClipboardContent(NetworkLogCollect::GetAllErrStr());
  Hide();
}

void NetworkLogShow::OnExitBtnClicked() { Hide(); }

void NetworkLogShow::RemapReferences(const Platform::Remapper& r) {
  r(_logGo);
  r(_showTable);
  r(_exitBtnLabel);
  r(_copyBtnLabel);
  r(_tipLabel);
}

void NetworkLogShow::Deserialize(const nlohmann::json& f, Platform::TemplateContext& ctx) {
  using Platform::UIFields::ReadRef;
  ReadRef(f, "_logGo", _logGo, ctx);
  ReadRef(f, "_showTable", _showTable, ctx);
  ReadRef(f, "_exitBtnLabel", _exitBtnLabel, ctx);
  ReadRef(f, "_copyBtnLabel", _copyBtnLabel, ctx);
  ReadRef(f, "_tipLabel", _tipLabel, ctx);
}

}  // namespace SorvaHot
