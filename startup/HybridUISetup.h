#pragma once
// Connects the widget toolkit to the services above the platform layer and
// registers the start screen's components, so templates build them:
// - labels' right-to-left step: SorvaHot::Emoji::UnicodeText::ToArabic;
// - sprites' atlas reports: GlobalBridge.BundleManager_UpdateAtlasCount;
// - labels mirror while GlobalBridge.Lua_ArabDisplay is on;
// - (the UI cameras' wake hook is the camera effects' own, installed by
//   Common_RenderFeature::RegisterComponents);
// - the game's dialogs (ui/) and the channel login and consent panels.
// The player and tests call Install() once before loading UI templates.
namespace SorvaHybrid {

class HybridUISetup {
 public:
  static void Install();
};

}  // namespace SorvaHybrid
