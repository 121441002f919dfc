#pragma once
// The soft restart shared by the recovery panels: tear down the downloaded
// game's managers through the hook registry, destroy the game's "Main"
// object, reload scene 0 (where the start-up driver takes over again), then
// destroy the Lua state and release unused assets.
//
// The reload runs on an object of its own that survives the scene load and
// destroys itself at the end, so the last two steps always happen, whatever
// becomes of the panel that asked for the restart. Main thread only.
#include "platform/engine/Object.h"

namespace SorvaHot {

class GameRestart : public Platform::MonoBehaviour {
 public:
  SORVA_COMPONENT(GameRestart)

  // Runs the sequence: the teardown at once, the reload over the next frames.
  static void RestartGame();
  // Deletes the downloaded resources' manifest when it exists; nothing else
  // in that folder is touched. True when no manifest is left.
  static bool DeleteResourceManifest();
  // Whether the downloaded resources' manifest exists.
  static bool ResourceManifestExists();

 private:
  Platform::Routine Reload();
};

}  // namespace SorvaHot
