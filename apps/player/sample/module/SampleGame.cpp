// The sample game's code module: what a real game's downloaded code does at
// the moment it takes over. Its entry component sits in the initial scene;
// on start it installs the game's hooks into the bridge (text lookups owned
// by the component, so they go when it goes) and says that the game runs.
//
// Built once per release (SAMPLE_GAME_VERSION), so two releases differ in
// their code and a new client patches from one to the other.
#include <map>
#include <string>

#include "bridge/GlobalBridge.h"
#include "platform/engine/Console.h"
#include "platform/hotruntime/HotRegistrar.h"

#ifndef SAMPLE_GAME_VERSION
#define SAMPLE_GAME_VERSION 1
#endif
#define SAMPLE_STR2(x) #x
#define SAMPLE_STR(x) SAMPLE_STR2(x)

namespace {

// The game's own texts; a real game reads them from its downloaded tables.
std::string GameText(const std::string& key) {
  static const std::map<std::string, std::string> texts{
      {"game_title", "Sorva sample game"},
      {"game_version", "version " SAMPLE_STR(SAMPLE_GAME_VERSION)},
  };
  auto it = texts.find(key);
  return it == texts.end() ? key : it->second;
}

class Entry : public Platform::MonoBehaviour {
 public:
  SORVA_COMPONENT(Entry)

 protected:
  void Start() override {
    Platform::Handle<Platform::Object> owner(this);
    SorvaHot::GlobalBridge::SetGetString(GameText, owner);
    SorvaHot::GlobalBridge::SetGetStringFromResource(GameText, owner);
    Platform::Console::Log("sample game " SAMPLE_STR(SAMPLE_GAME_VERSION) ": " +
                           SorvaHot::GlobalBridge::LocalizationManager_GetString("game_title") +
                           " has taken over (hooks installed)");
  }
};

}  // namespace

SORVA_HOT_MODULE("SampleGame", reg) {
  reg.Component<Entry>("SampleGame.Entry");
  reg.Property("SampleGame.Info.Version", [] { return std::string(SAMPLE_STR(SAMPLE_GAME_VERSION)); });
  return true;
}
