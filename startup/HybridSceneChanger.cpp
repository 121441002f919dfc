#include "startup/HybridSceneChanger.h"

#include <filesystem>
#include <optional>

#include "base/HybridDefines.h"
#include "base/MD5Helper.h"
#include "base/RuntimeData.h"
#include "bridge/HybridDuplicate.h"
#include "hotupdate/HybridDataMover.h"
#include "hotupdate/WaitUntilSuccess.h"
#include "platform/engine/Application.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/AsyncOperation.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/ThreadPool.h"
#include "startup/HybridStart.h"
#include "startup/SurvivingSingleton.h"

namespace SorvaHybrid {
namespace {

// MD5 of a file on a pool thread; none when it cannot be read.
Platform::Task<std::optional<std::string>> FileMD5(std::string path) {
  return Platform::ThreadPool::Run([path = std::move(path)] { return SorvaHot::MD5Helper::File2MD5(path); });
}

std::optional<std::string> ResultOf(const Platform::Task<std::optional<std::string>>& t) {
  return t.IsCompleted() && !t.IsFaulted() ? t.Result() : std::nullopt;
}

}  // namespace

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

  // A copy that no longer matches the package's (damaged, or left from an
  // earlier build of the same engine version) is replaced before loading.
  std::error_code ec;
  bool copy = !std::filesystem::exists(bundlePath, ec);
  std::optional<std::string> packageMD5;
  if (!copy) {
    auto packageTask = FileMD5(packagePath);
    auto localTask = FileMD5(bundlePath);
    co_await packageTask;
    co_await localTask;
    packageMD5 = ResultOf(packageTask);
    copy = packageMD5 && ResultOf(localTask) != packageMD5;
  }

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
    // A copy that does not load is copied once more, if the package has one.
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
