// The host player. Until the start-up sequence is in place it boots an empty
// start scene, runs a few frames on the real clock and says so.
#include <cstdio>

#include "platform/engine/Player.h"
#include "platform/engine/SceneManager.h"

int main() {
  Platform::Player player(std::make_unique<Platform::RealClock>());
  Platform::SceneManager::SetBuildList({{"Start", R"({"name":"Start","objects":[]})"}});
  auto op = Platform::SceneManager::LoadSceneAsync(0);
  int frames = 0;
  player.Run([&] { return op->isDone() && ++frames > 3; });
  std::printf("sorva player: start scene loaded; the start-up sequence is not built yet.\n");
  return 0;
}
