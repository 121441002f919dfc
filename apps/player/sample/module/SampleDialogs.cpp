/*
 * Puts up the sample game's dialog menu and ties its buttons to the dialogs they open.
 * OpenDialogMenu first installs a bundle manager that builds prefabs from the package's resources,
 * then creates the menu from its template and attaches a handler to every listed button it finds
 * there. Last it adds a component to the menu that checks on each update whether a dialog is open
 * and hides or shows the menu's children to match. The handlers share no state of their own: what
 * is open is asked of the dialog classes or looked up by object name.
 */
#include "SampleDialogs.h"

#include <functional>
#include <memory>
#include <string>

#include "bridge/GlobalBridge.h"
#include "netprobe/HybridNetTestUtility.h"
#include "netprobe/HybridUI_NetTestPanel.h"
#include "platform/engine/Console.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "platform/ui/UIButton.h"
#include "ui/GameButtonPanel.h"
#include "ui/NetworkLogCollect.h"
#include "ui/NetworkLogShow.h"
#include "ui/UICommon.h"

namespace SampleGame {
namespace {

using SorvaHot::MessageBox;
using SorvaHot::UICommon;

// Templates "<name>.prefab" from the package's resources "Dialogs/<name>".
class SampleBundles : public SorvaHot::IBundleManager {
 public:
  // "Toast.prefab" is read from "Dialogs/Toast"; a name without the suffix is used whole, since
  // rfind then gives npos. The asset type is ignored. Missing bytes, invalid JSON and a template
  // that cannot be built all end in null, the parser being told not to throw.
  std::shared_ptr<Platform::Object> GetAsset(const std::string& name, SorvaHot::AssetType) override {
    const std::string stem = name.substr(0, name.rfind(".prefab"));
    auto bytes = Platform::Resources::LoadBytes("Dialogs/" + stem);
    if (!bytes) return nullptr;
    auto j = nlohmann::json::parse(*bytes, nullptr, false);
    std::string err;
    auto tree = j.is_discarded() ? nullptr : Platform::TemplateLoader::Build(j, &err);
    return tree ? std::shared_ptr<Platform::GameObject>(std::move(tree)) : nullptr;
  }
  std::shared_ptr<Platform::Object> GetAsset(const std::string& name, SorvaHot::AssetType type, bool) override {
    return GetAsset(name, type);
  }
  // Assets are read straight from resources, so there is no bundle to hand out, and unloading and
  // atlas counting have nothing to do.
  std::shared_ptr<Platform::AssetBundle> GetBundle(const std::string&, bool) override { return nullptr; }
  void UnloadBundle(const std::string&) override {}
  void UpdateAtlasCount(bool, const std::string&, Platform::Handle<Platform::GameObject>) override {}
  void UpdateAtlasCount(bool, const std::string&, const std::string&) override {}
};

// Serves as the button callback of several boxes and accepts a null box.
void Close(MessageBox* box) {
  if (box) box->Close();
}

// Every call adds one entry to the network log and opens one box. The second button calls this
// function again without closing its own box, so two presses of "Another" after the first box make
// a stack of three.
void OpenStackedBox() {
  SorvaHot::NetworkLogCollect::AddErrorLog(SorvaHot::NetworkLogCollect::NetworkLinkType::CDN, "sample: HTTP 503",
                                           "https://cdn.example.invalid/sample");
  UICommon::ShowMessageBox("A box of the game. \"Another\" opens one on top;\nclosing this one closes both.", "Close",
                           Close, std::string("Another"), [](MessageBox*) { OpenStackedBox(); }, 10, true, true);
}

// `button` is the name of a child under the menu's "Grid" and must match the template; it points
// to a string literal, so nothing owns it.
struct Item {
  const char* button;
  std::function<void()> open;
};

// The menu steps aside while a dialog is open, so the keys and numbers go to
// the dialog. The recovery panel and the diagnostics float beside it.
class MenuWatcher : public Platform::MonoBehaviour {
 public:
  SORVA_COMPONENT(MenuWatcher)

 protected:
  // Switches the children and leaves the menu object itself active, so that Update keeps running
  // and can bring them back.
  void Update() override {
    const bool open = AnyDialogOpen();
    // SetActive is called just where a child's state is wrong: active while a dialog is open, or
    // inactive while none is. A child hidden by other code therefore reappears at the next update
    // without a dialog.
    for (auto& child : gameObject()->children())
      if (child->activeSelf() == open) child->SetActive(!open);
  }

 private:
  static bool AnyDialogOpen() {
    // The stack may hold empty entries, so its size alone does not tell whether a box is open.
    for (auto& box : UICommon::messageBoxStack)
      if (box) return true;
    // These dialogs are recognised by object name; a new one that should hide the menu has to be
    // added here under the name its object carries.
    for (const char* name : {"CNEULAUI", "AuthPanel", "GameFailedMessageBox", "ToastUI"})
      if (Platform::GameObject::Find(name)) return true;
    return SorvaHot::NetworkLogShow::Shown();
  }
};

}  // namespace

void OpenDialogMenu() {
  // Installed before the menu is created, and it stays installed even if the menu's template is
  // missing and the function returns early.
  SorvaHot::GlobalBridge::SetBundleManager(std::make_shared<SampleBundles>());
  auto menu = Platform::TemplateLoader::InstantiateResource("Dialogs/DialogMenu");
  if (!menu) return;
  const Item items[] = {
      {"MessageBox", &OpenStackedBox},
      {"PreserveBox",
       [] {
         // The list alternates icon name and link, so these four strings make two icons.
         UICommon::ShowPreserveMessageBox("A box with link icons.",
                                          std::vector<std::string>{"logo_fb", "https://facebook.example.invalid/sorva sample",
                                                                   "logo_discord", "https://discord.example.invalid/sorva"},
                                          "Close", Close, "Links open in the browser.");
       }},
      {"NetworkLog",
       [] {
         // Adds an entry first, so the log has at least one to show.
         SorvaHot::NetworkLogCollect::AddErrorLog(SorvaHot::NetworkLogCollect::NetworkLinkType::SSO, "sample: refused",
                                                  "https://sso.example.invalid/ssoGetIP");
         SorvaHot::NetworkLogShow::Show();
       }},
      {"RecoveryPanel",
       [] {
         // The menu stays visible beside this panel, so the same button has to close it as well.
         if (SorvaHot::GameButtonPanel::Shown()) {
           SorvaHot::GameButtonPanel::Hide();
           return;
         }
         SorvaHot::GameButtonPanel::Show();
         // Show may leave the panel closed, so the result is checked and a toast tells the player
         // why nothing opened.
         if (!SorvaHot::GameButtonPanel::Shown()) UICommon::ShowToast("The recovery panel needs downloaded resources.");
       }},
      {"FailedBox", [] { Platform::TemplateLoader::InstantiateResource("Dialogs/GameFailedMessageBox"); }},
      {"Consent", [] { Platform::TemplateLoader::InstantiateResource("CNEULAUI"); }},
      {"Login", [] { Platform::TemplateLoader::InstantiateResource("UI/AuthPanel"); }},
      // The in-game screen lists the game-server check beside the other two
      // kinds (the start screen's copy goes with the start scene).
      {"Diagnostics",
       [] {
         if (SorvaHybrid::HybridUI_NetTestPanel::Shown())
           SorvaHybrid::HybridUI_NetTestPanel::Hide();
         else
           SorvaHybrid::HybridNetTestUtility::ShowNetTestBtn(static_cast<int32_t>(SorvaHybrid::ENetTestPanelType::Initial));
       }},
  };
  for (const auto& item : items) {
    // Looks up paths such as "Grid/MessageBox". An entry whose child or UIButton is absent from
    // the template is skipped, and the others still work.
    auto* go = menu->FindChild(std::string("Grid/") + item.button);
    auto* button = go ? go->GetComponent<Platform::UIButton>() : nullptr;
    if (!button) continue;
    Platform::UIEventDelegate d;
    // The handler is copied into the delegate and captures nothing, so it outlives the local
    // `items` array.
    d.callback = item.open;
    button->onClick.push_back(std::move(d));
  }
  menu->AddComponent<MenuWatcher>();
  Platform::Console::Log("sample game: dialog menu shown");
}

}  // namespace SampleGame
