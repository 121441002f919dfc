/*
 * Fills the error box's captions from the built-in texts, reports the failure to the tracker when
 * the box starts, and handles its three choices. The handlers keep no state and hand over to the
 * shared restart, contact and settings helpers.
 */
#include "ui/GameFailedMessageBox.h"

#include "base/RuntimeData.h"
#include "bridge/GlobalBridge.h"
#include "platform/engine/Application.h"
#include "platform/ui/UIFields.h"
#include "ui/DialogSettings.h"
#include "ui/GameRestart.h"
#include "ui/UICommon.h"

namespace SorvaHot {
namespace {
// A label missing from the template is skipped, so the remaining captions are still set.
void Caption(const Platform::Handle<Platform::UILabel>& label, const char* key) {
  if (auto* l = label.Get()) l->SetText(GlobalBridge::LocalizationManager_GetStringFromResource(key));
}
}  // namespace

void GameFailedMessageBox::Start() {
  Caption(label_1, "ClearCache");
  Caption(label_2, "ContactOfficial");
  Caption(label_3, "ReInstall");
  Caption(label_tile, "ClientError");
  GlobalBridge::Tracker_PostAppsFlyerData("GameFailed", "GameFailed");
}

void GameFailedMessageBox::OnClearCacheClick() {
  // Must precede the restart, or the restarted game would still find the old manifest.
  GameRestart::DeleteResourceManifest();
  RestartGame();
}

void GameFailedMessageBox::OnContactClick() { UICommon::ShowContactOffical(); }

// A channel without an entry of its own gets the referral link, and an empty string when that is
// not configured either.
void GameFailedMessageBox::OnReInstallClick() {
  Platform::Application::Quit();
  Platform::Application::OpenURL(DialogSettings::ReinstallPage(SorvaBuild::RuntimeData::Channel()));
}

void GameFailedMessageBox::RestartGame() { GameRestart::RestartGame(); }

void GameFailedMessageBox::RemapReferences(const Platform::Remapper& r) {
  r(label_1);
  r(label_2);
  r(label_3);
  r(label_tile);
}

void GameFailedMessageBox::Deserialize(const nlohmann::json& f, Platform::TemplateContext& ctx) {
  using Platform::UIFields::ReadRef;
  ReadRef(f, "label_1", label_1, ctx);
  ReadRef(f, "label_2", label_2, ctx);
  ReadRef(f, "label_3", label_3, ctx);
  ReadRef(f, "label_tile", label_tile, ctx);
}

}  // namespace SorvaHot
