/*
 * Restarts the game without ending the process, and answers for the downloaded manifest.
 * RestartGame tears down the managers synchronously, then leaves the rest to a coroutine on a new
 * object, since the scene load spans frames.
 */
#include "ui/GameRestart.h"

#include <filesystem>
#include <system_error>

#include "base/ResPathDefine.h"
#include "bridge/GlobalBridge.h"
#include "bridge/PlatformUtilies.h"
#include "platform/engine/AsyncOperation.h"
#include "platform/engine/Console.h"
#include "platform/engine/SceneManager.h"

namespace SorvaHot {

void GameRestart::RestartGame() {
  PlatformUtilies::StopBroadcast();
  GlobalBridge::PaymentManager_DestroyAll();
  GlobalBridge::SocialNetworkConnector_DestoryAll();
  GlobalBridge::GuideManagerWrapper_DestroyAll();
  GlobalBridge::ResManager_Clear();
  if (auto* main = Platform::GameObject::Find("Main")) Platform::Object::Destroy(main);
  auto* runner = Platform::GameObject::Create("GameRestart");
  // Needed before the load starts: a Single load removes the old scene's objects, and the
  // coroutine would end with its object.
  Platform::Object::DontDestroyOnLoad(runner);
  auto* restart = runner->AddComponent<GameRestart>();
  restart->StartCoroutine(restart->Reload());
}

Platform::Routine GameRestart::Reload() {
  auto load = Platform::SceneManager::LoadSceneAsync(0, Platform::LoadSceneMode::Single);
  if (load) {
    co_await load;
  } else {
    // No early return: the Lua state and this object are still cleaned up when the load fails.
    Platform::Console::Error("restart: scene 0 cannot be loaded");
  }
  GlobalBridge::LuaManager_DestroyLuaState();
  auto unload = Platform::UnloadUnusedAssets();
  co_await unload;
  Platform::Object::Destroy(gameObject());
}

bool GameRestart::ResourceManifestExists() {
  std::error_code ec;
  return std::filesystem::is_regular_file(ResPathDefine::ManifestPath(), ec);
}

bool GameRestart::DeleteResourceManifest() {
  std::error_code ec;
  // Removing a file that does not exist sets no error, so a repeated call logs nothing.
  std::filesystem::remove(ResPathDefine::ManifestPath(), ec);
  if (ec) Platform::Console::Error("the downloaded resources' manifest could not be deleted: " + ec.message());
  // Checks the disk again instead of using remove's result, which is false for an absent file as
  // well.
  return !ResourceManifestExists();
}

}  // namespace SorvaHot
