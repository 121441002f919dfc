#pragma once
// The network-log viewer: built once from the downloadable template
// "NetworkLogShow", kept across scene loads until TryDestory, created
// hidden. It lists the short digest and one row per entry, and copies the
// whole log to the clipboard. Main thread only.
#include <string>

#include "platform/engine/Object.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITable.h"

namespace SorvaHot {

class NetworkLogShow : public Platform::MonoBehaviour {
 public:
  SORVA_COMPONENT(NetworkLogShow)
  Platform::Handle<Platform::GameObject> _logGo;
  Platform::Handle<Platform::UITable> _showTable;
  Platform::Handle<Platform::UILabel> _exitBtnLabel;
  Platform::Handle<Platform::UILabel> _copyBtnLabel;
  Platform::Handle<Platform::UILabel> _tipLabel;

  // The viewer, created (hidden by Init, Show or Hide) when there is none;
  // nullptr when the template is missing.
  static NetworkLogShow* Instance();
  static bool Shown();
  static void Init();
  static void Show();
  static void Hide();
  static void TryDestory();

  void AddNewLogInfo(const std::string& text);
  void OnCopyBtnClicked();
  void OnExitBtnClicked();

  void RemapReferences(const Platform::Remapper& r) override;
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;

 private:
  static Platform::Handle<NetworkLogShow> _instance;
};

}  // namespace SorvaHot
