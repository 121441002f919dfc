#include "bridge/PlatformUtilies.h"

#include <filesystem>

#include "base/Logger.h"
#include "bridge/AndroidLayer.h"
#include "bridge/GlobalBridge.h"
#include "platform/engine/Application.h"
#include "platform/engine/Console.h"
#include "platform/engine/FileUtil.h"

namespace SorvaHot {
namespace {

constexpr int MAX_WIDTH = 1024;

struct Pair {
  Callback<std::string> callback;
  Platform::Handle<Platform::GameObject> companion;
  void Clear() {
    callback = nullptr;
    if (auto* go = companion.Get()) Platform::Object::Destroy(go);
    companion.Reset();
  }
};
Pair& Replay() {
  static Pair p;
  return p;
}
Pair& Wechat() {
  static Pair p;
  return p;
}

}  // namespace

std::shared_ptr<Texture2D> PlatformUtilies::LoadImageAsTexture(const std::string& filePath) {
  std::error_code ec;
  if (!std::filesystem::exists(filePath, ec)) return nullptr;
  auto bytes = Platform::FileUtil::ReadAll(filePath);
  if (!bytes) {
    Platform::Console::Error("IOException: could not read " + filePath);
    return nullptr;
  }
  if (bytes->empty()) return nullptr;
  auto tex = std::make_shared<Texture2D>(1, 1);
  tex->LoadImage(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
  if (tex->width() > MAX_WIDTH) {
    const int newHeight = static_cast<int>(static_cast<float>(tex->height()) * MAX_WIDTH / static_cast<float>(tex->width()));
    GlobalBridge::Lua_BilinearScaleTexture(tex, MAX_WIDTH, newHeight);
  }
  return tex;
}

Outcome<void> PlatformUtilies::LaunchImageChooser(const std::string& objName, const std::string& methodName) {
  return AndroidLayer::GetLocalImagePath(objName, methodName, Platform::Application::persistentDataPath());
}

void PlatformUtilies::setClipboardContent(const std::string& content) {
  if (content.empty()) return;
  AndroidLayer::SetClipboardContent(content);
}

void PlatformUtilies::shareContent(const std::string& title, const std::string& content) { AndroidLayer::ShareContent(title, content); }

void PlatformUtilies::shareToWechat(const std::string&, const std::string&, const std::string&, bool) { Logger::Log("Call ShareToWechat"); }

void PlatformUtilies::sharePictureToWechat(const std::string&, const std::string&, bool, std::int32_t, Callback<std::string>) {
  Logger::Log("Call sharePictureToWechat");
}

void PlatformUtilies::WechatShareCallback(const std::string& state) {
  Logger::Log("WeChatShareCallback " + state);
  if (auto cb = Wechat().callback) cb(state);
  Wechat().Clear();
}

void PlatformUtilies::StopRecording() { Replay().Clear(); }
void PlatformUtilies::StopBroadcast() { Replay().Clear(); }

void PlatformUtilies::NotifyReplayState(const std::string& state) {
  if (auto cb = Replay().callback) cb(state);
}

void PlatformUtilies::SetReplayCallback(Callback<std::string> callback, Platform::Handle<Platform::GameObject> companion) {
  Replay().callback = std::move(callback);
  Replay().companion = companion;
}

void PlatformUtilies::SetWechatCallback(Callback<std::string> callback, Platform::Handle<Platform::GameObject> companion) {
  Wechat().callback = std::move(callback);
  Wechat().companion = companion;
}

void GameReplayBehavior::ReplayStateCallback(const std::string& state) { PlatformUtilies::NotifyReplayState(state); }

}  // namespace SorvaHot
