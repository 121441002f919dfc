#pragma once
// The small floating recovery panel (built-in template "GameButtonPanel"):
// customer support, and "clear downloaded resources", which after a
// confirmation box deletes the downloaded resources' manifest and restarts
// the game in place. Offered only while that manifest exists; at most one
// at a time. Main thread only.
#include "platform/engine/Object.h"
#include "platform/ui/UIButton.h"
#include "ui/MessageBox.h"

namespace SorvaHot {

class GameButtonPanel : public Platform::MonoBehaviour {
 public:
  SORVA_COMPONENT(GameButtonPanel)
  Platform::Handle<Platform::UIButton> BtnContact;
  Platform::Handle<Platform::UIButton> BtnClear;
  Platform::Handle<MessageBox> messgeBox;

  static GameButtonPanel* Instance();
  static void SetInstance(GameButtonPanel* panel);
  static bool Shown();
  static void Show();
  static void Hide();

  // Destroys the confirmation box directly (it keeps its stack entry) and
  // the panel.
  void Destroy();
  void ClickAIHelp();
  void OnClearResourceClick();
  void RestartGame();
  void InitAIHelp();

  void RemapReferences(const Platform::Remapper& r) override;
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  static Platform::Handle<GameButtonPanel> _instance;
};

}  // namespace SorvaHot
