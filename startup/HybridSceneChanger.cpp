#include "startup/HybridSceneChanger.h"

#include <filesystem>

#include "base/HybridDefines.h"
#include "base/RuntimeData.h"
#include "bridge/HybridDuplicate.h"
#include "hotupdate/HybridDataMover.h"
#include "hotupdate/WaitUntilSuccess.h"
#include "platform/engine/Application.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/AsyncOperation.h"
#include "platform/engine/SceneManager.h"
#include "startup/HybridStart.h"
#include "startup/SurvivingSingleton.h"

namespace SorvaHybrid {

Platform::Handle<HybridSceneChanger> HybridSceneChanger::Instance() { return SurvivingSingleton(_instance, "HybridSceneChanger"); }

void HybridSceneChanger::StartEnterInitial() {
  auto changer = Instance();
  changer->StartCoroutine(changer->EnterInitial());
}

void HybridSceneChanger::ClearInstance() {
  if (_instance) Platform::Object::Destroy(_instance->gameObject());
  _instance.Reset();
}

std::string HybridSceneChanger::LocalRelativePath() {
  return SorvaBuild::RuntimeData::RuntimeEngineVersion().value_or("") + "/" + kBundleName;
}

Platform::Routine HybridSceneChanger::CopyFromPackage() {
  const std::string relative = LocalRelativePath();
  auto getter = [relative](int retry, int timeout) {
    return std::make_shared<HybridDataMover>(kBundleName, relative, "", retry, static_cast<float>(timeout), true);
  };
  auto ask = [](const std::string& /*error*/, std::function<void(bool)> answer) {
    // Without the start-up's hook nobody could answer: try again (after the
    // driver's pause) instead of waiting forever.
    if (const auto& choose = HybridStart::HybridChoose()) {
      choose(HybridDuplicate::GetUserId().value_or(""), kCopyFailed, std::move(answer));
    } else {
      answer(false);
    }
  };
  co_await WaitUntilSuccess<HybridDataMover>::Run(getter, nullptr, ask);
}

Platform::Routine HybridSceneChanger::EnterInitial() {
  const std::string bundlePath = Platform::Application::persistentDataPath() + "/" + LocalRelativePath();
  const std::string packagePath = Platform::Application::streamingAssetsPath() + "/" + kBundleName;

  // Once copied, the bundle stays for every later launch of this engine
  // version; it is neither compared with the package's nor replaced, unless
  // it fails to load.
  std::error_code ec;
  bool copy = !std::filesystem::exists(bundlePath, ec);

  std::shared_ptr<Platform::AssetBundle> bundle;
  for (bool copied = false;;) {
    if (copy) {
      co_await CopyFromPackage();
      copied = true;
    }
    auto request = Platform::AssetBundleCreateRequest::LoadFromFileAsync(bundlePath, ABEncrypt::Defines::Offset);
    if (request) {
      co_await request;
      bundle = request->assetBundle();
    }
    // A copy that does not load is copied once more, if the package has
    // one: a damaged file would otherwise stall every later launch.
    if (bundle || copied || !std::filesystem::exists(packagePath, ec)) break;
    copy = true;
  }

  auto load = Platform::SceneManager::LoadSceneAsync(kInitialScene, Platform::LoadSceneMode::Single);
  if (load) {
    load->SetAllowSceneActivation(false);
    while (!load->isDone()) {
      if (load->progress() < 0.9f) {
        co_await Platform::NextFrame{};
        continue;
      }
      load->SetAllowSceneActivation(true);
      co_await load;
    }
    co_await Platform::UnloadUnusedAssets();
    if (bundle) co_await bundle->UnloadAsync(false);
  }
  ClearInstance();
}

}  // namespace SorvaHybrid
