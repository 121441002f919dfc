#include "startup/HybridUISetup.h"

#include "bridge/GlobalBridge.h"
#include "platform/engine/Template.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIHooks.h"
#include "platform/ui/UIToolkit.h"
#include "rtl/UnicodeText.h"
#include "startup/HybridUI_Auth.h"
#include "startup/HybridUI_Button.h"
#include "startup/HybridUI_Eula.h"
#include "startup/HybridUI_MessageBox.h"
#include "ui/UIDialogs.h"

namespace SorvaHybrid {

void HybridUISetup::Install() {
  Platform::UIToolkit::RegisterComponents();
  Platform::ComponentRegistry::Register<HybridUI_Button>("HybridUI_Button");
  Platform::ComponentRegistry::Register<HybridUI_MessageBox>("HybridUI_MessageBox");
  Platform::UIMethods::Register<HybridUI_MessageBox>("OnButtonClick", &HybridUI_MessageBox::OnButtonClickFrom);
  // The game's dialogs and consent screen, and the channel login panel.
  SorvaHot::UIDialogs::RegisterComponents();
  Platform::ComponentRegistry::Register<Auth::HybridUI_AuthInput>("HybridUI_AuthInput");
  Platform::ComponentRegistry::Register<Auth::HybridUI_AuthButton>("HybridUI_AuthButton");
  Platform::ComponentRegistry::Register<Auth::HybridUI_Auth>("HybridUI_Auth");
  Platform::ComponentRegistry::Register<Auth::HybridUI_Eula>("HybridUI_Eula");
  Auth::HybridUI_Auth::RegisterMethods();
  Auth::HybridUI_Eula::RegisterMethods();

  SorvaHot::Emoji::UnicodeText::Install();
  Platform::UIHooks::SetAtlasReporter(
      [](bool flag, const std::string& atlas, Platform::Handle<Platform::GameObject> obj) {
        SorvaHot::GlobalBridge::BundleManager_UpdateAtlasCount(flag, atlas, obj);
      });
  Platform::UIHooks::SetMirrorQuery([] { return SorvaHot::GlobalBridge::Lua_ArabDisplay(); });
}

}  // namespace SorvaHybrid
