#pragma once
// One place for device features used by the game's scripts: a picked image
// as a texture, the image chooser, clipboard and share sheet through the
// Android layer, and the WeChat, replay-recording and broadcast entry points,
// most of them inert here. The two callback pairs (replay/broadcast and
// WeChat: a text callback and a companion scene object) are installed by
// other components and only notified and cleared here. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "base/Callbacks.h"
#include "bridge/EngineTypes.h"
#include "bridge/Outcome.h"
#include "platform/engine/Object.h"

namespace SorvaHot {

class PlatformUtilies {
 public:
  PlatformUtilies() = delete;

  // The image file as a texture, scaled down through the registry's
  // bilinear hook to 1024 wide when it is wider; nullptr when the file is
  // missing or empty. Bytes that do not decode give the 1 x 1 texture.
  static std::shared_ptr<Texture2D> LoadImageAsTexture(const std::string& filePath);
  // Asks the Android image bridge to let the player pick an image; the
  // answer comes later as a message to objName.methodName.
  static Outcome<void> LaunchImageChooser(const std::string& objName, const std::string& methodName);
  // Both swallow every failure; an empty content sends nothing.
  static void setClipboardContent(const std::string& content);
  static void shareContent(const std::string& title, const std::string& content);

  static void shareToWechat(const std::string& title, const std::string& desc, const std::string& link, bool timeline);
  static void sharePictureToWechat(const std::string& picturePath, const std::string& link, bool timeline, std::int32_t maxQuality,
                                   Callback<std::string> resultCallback);
  static void WechatShareCallback(const std::string& state);

  static bool IsSupportRecord() { return false; }
  static bool CanBroadcast() { return false; }
  static bool IsBroadcasting() { return false; }
  static bool GetMicphoneEnabled() { return false; }
  static bool GetCameraEnabled() { return false; }
  static void StartRecording(Callback<std::string>) {}
  static void ShowBroadcastView(Callback<std::string>) {}
  static void SetMicphoneEnabled(bool) {}
  static void SetCameraEnabled(bool) {}
  static void StopRecording();
  static void StopBroadcast();
  static void NotifyReplayState(const std::string& state);
  static void NotifyMuronQuit() {}
  static void SubmitGameDataForMuron(const std::string&, const std::string&, std::int32_t, std::int32_t, std::int32_t,
                                     const std::string&, const std::string&, const std::string&, const std::string&, std::int32_t) {}

  // For the components that own a pair.
  static void SetReplayCallback(Callback<std::string> callback, Platform::Handle<Platform::GameObject> companion);
  static void SetWechatCallback(Callback<std::string> callback, Platform::Handle<Platform::GameObject> companion);
};

// Receives replay-state messages from the native layer.
class GameReplayBehavior : public Platform::MonoBehaviour {
 public:
  SORVA_COMPONENT(GameReplayBehavior)
  void ReplayStateCallback(const std::string& state);
};

}  // namespace SorvaHot
