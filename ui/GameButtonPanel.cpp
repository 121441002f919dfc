/*
 * Runs the recovery panel, whose single live copy is tracked by a static handle that Show fills
 * and OnDestroy clears. Clearing resources goes through a confirmation box, which the panel
 * remembers so that both can be destroyed together. Support calls and the restart itself are
 * passed on to shared helpers.
 */
#include "ui/GameButtonPanel.h"

#include "bridge/GlobalBridge.h"
#include "platform/ui/UIFields.h"
#include "ui/DialogAssets.h"
#include "ui/GameRestart.h"
#include "ui/SupportSdk.h"
#include "ui/UICommon.h"

namespace SorvaHot {

Platform::Handle<GameButtonPanel> GameButtonPanel::_instance;

GameButtonPanel* GameButtonPanel::Instance() { return _instance.Get(); }
void GameButtonPanel::SetInstance(GameButtonPanel* panel) { _instance = Platform::Handle<GameButtonPanel>(panel); }

// Destruction is deferred, so the handle can still resolve to a panel on its way out. Such a panel
// counts as not shown, which lets Show open a new one at once.
bool GameButtonPanel::Shown() {
  auto* p = _instance.Get();
  return p && !p->IsDestroying();
}

void GameButtonPanel::Show() {
  if (Shown()) return;
  if (!GameRestart::ResourceManifestExists()) return;
  // A template without the component yields nullptr, which leaves the handle empty and Shown
  // false.
  SetInstance(DialogAssets::InstantiateResourceWith<GameButtonPanel>("GameButtonPanel"));
}

void GameButtonPanel::Hide() {
  if (Shown()) _instance->Destroy();
}

void GameButtonPanel::Destroy() {
  // The box's handle may be empty or its box already closed; then only the panel goes.
  if (auto* box = messgeBox.Get()) Platform::Object::Destroy(box->gameObject());
  messgeBox.Reset();
  Platform::Object::Destroy(gameObject());
}

void GameButtonPanel::Awake() {
  gameObject()->SetName("GameButtonPanel");
  InitAIHelp();
}

void GameButtonPanel::InitAIHelp() { InitSupportSdk(); }

void GameButtonPanel::Start() {
  if (auto* b = BtnContact.Get()) b->gameObject()->SetActive(true);
  if (auto* b = BtnClear.Get()) b->gameObject()->SetActive(true);
}

void GameButtonPanel::OnDestroy() {
  // Compares ids because a newer panel may have taken the handle before this one's destruction
  // finished; the old panel must not clear it.
  if (_instance.id() == GetInstanceID()) _instance.Reset();
}

void GameButtonPanel::ClickAIHelp() {
  OpenSupportFaq(GlobalBridge::BaseDefine_GetUserId());
}

void GameButtonPanel::OnClearResourceClick() {
  const std::string message = GlobalBridge::LocalizationManager_GetStringFromResource("ClearCache_1") + "\n" +
                              GlobalBridge::LocalizationManager_GetStringFromResource("ClearCache_2");
  // Kept so that Destroy can take an open box down with the panel.
  messgeBox = UICommon::ShowMessageBox(
      message, GlobalBridge::LocalizationManager_GetStringFromResource("yes"),
      [](MessageBox*) {
        // The manifest goes first, so that the reloaded game no longer finds it.
        GameRestart::DeleteResourceManifest();
        GameRestart::RestartGame();
      },
      GlobalBridge::LocalizationManager_GetStringFromResource("no"), [](MessageBox* box) {
        if (box) box->Close();
      });
}

void GameButtonPanel::RestartGame() { GameRestart::RestartGame(); }

void GameButtonPanel::RemapReferences(const Platform::Remapper& r) {
  r(BtnContact);
  r(BtnClear);
  r(messgeBox);
}

// messgeBox is not read here: it is set at run time, when the box opens.
void GameButtonPanel::Deserialize(const nlohmann::json& f, Platform::TemplateContext& ctx) {
  using Platform::UIFields::ReadRef;
  ReadRef(f, "BtnContact", BtnContact, ctx);
  ReadRef(f, "BtnClear", BtnClear, ctx);
}

}  // namespace SorvaHot
