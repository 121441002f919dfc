#pragma once
// The client-error box that the downloaded game shows: clear the cache
// (delete the downloaded resources' manifest and restart), contact
// support, or reinstall (quit, then open the store or download page of the
// build's channel). Its captions are built-in texts. Nothing here closes it.
#include "platform/engine/Object.h"
#include "platform/ui/UILabel.h"

namespace SorvaHot {

class GameFailedMessageBox : public Platform::MonoBehaviour {
 public:
  SORVA_COMPONENT(GameFailedMessageBox)
  Platform::Handle<Platform::UILabel> label_1;
  Platform::Handle<Platform::UILabel> label_2;
  Platform::Handle<Platform::UILabel> label_3;
  Platform::Handle<Platform::UILabel> label_tile;

  void OnClearCacheClick();
  void OnContactClick();
  void OnReInstallClick();
  void RestartGame();

  void RemapReferences(const Platform::Remapper& r) override;
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;

 protected:
  void Start() override;
};

}  // namespace SorvaHot
