#include "startup/HybridUISetup.h"

#include "bridge/GlobalBridge.h"
#include "platform/engine/Template.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIHooks.h"
#include "platform/ui/UIToolkit.h"
#include "rtl/UnicodeText.h"
#include "startup/HybridUI_Button.h"
#include "startup/HybridUI_MessageBox.h"

namespace SorvaHybrid {

void HybridUISetup::Install() {
  Platform::UIToolkit::RegisterComponents();
  Platform::ComponentRegistry::Register<HybridUI_Button>("HybridUI_Button");
  Platform::ComponentRegistry::Register<HybridUI_MessageBox>("HybridUI_MessageBox");
  Platform::UIMethods::Register<HybridUI_MessageBox>("OnButtonClick", &HybridUI_MessageBox::OnButtonClickFrom);

  SorvaHot::Emoji::UnicodeText::Install();
  Platform::UIHooks::SetAtlasReporter(
      [](bool flag, const std::string& atlas, Platform::Handle<Platform::GameObject> obj) {
        SorvaHot::GlobalBridge::BundleManager_UpdateAtlasCount(flag, atlas, obj);
      });
  Platform::UIHooks::SetMirrorQuery([] { return SorvaHot::GlobalBridge::Lua_ArabDisplay(); });
}

}  // namespace SorvaHybrid
