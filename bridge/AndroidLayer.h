#pragma once
// Every call into the maker's Android platform layer (com.quenlix.*), each
// through the Java bridge, with the class handle released after the call
// also when it fails. Texts that the layer takes as byte arrays go as
// UTF-16BE without a byte-order mark; "none" (an empty text) goes as null.
// A failure raised by a call comes back as a failed outcome carrying the
// Java exception text; on platforms without the layer every call fails.
#include <cstdint>
#include <optional>
#include <string>

#include "base/Bytes.h"
#include "bridge/Outcome.h"

namespace SorvaHot {

class AndroidLayer {
 public:
  static constexpr const char* DEVICE_UTILS = "com.quenlix.device.DeviceUtils";
  static constexpr const char* NOTIFICATION_BRIDGE = "com.quenlix.deviceBridge.NotificationBridge";
  static constexpr const char* VIBRATOR_TOOL = "com.quenlix.vibrate.VibratorTool";
  static constexpr const char* UTILITY = "com.quenlix.platform.Utility";
  static constexpr const char* IMAGE_BRIDGE = "com.quenlix.image.ImageBridge";
  static constexpr const char* TWITTER_BRIDGE = "com.quenlix.TwitterBridge";
  static constexpr const char* WX_BRIDGE = "com.quenlix.WXBridge";
  static constexpr const char* READER = "com.quenlix.Reader";

  // A null answer reads as "".
  static Outcome<std::string> GetDeviceID();
  static Outcome<std::string> GetCountry();
  static Outcome<bool> IsNotificationOpen();
  // Constructs a VibratorTool and calls the static setVibrator through it.
  static Outcome<void> SetVibrator(std::int32_t milliseconds, std::int32_t amplitude);
  static Outcome<void> SetClipboardContent(const std::string& text);
  static Outcome<void> ShareContent(const std::string& title, const std::string& content);
  static Outcome<void> GetLocalImagePath(const std::string& objName, const std::string& methodName, const std::string& folder);
  static Outcome<void> ShareToTwitter(const std::string& des, const std::string& imgUrl);
  static Outcome<void> WechatSharePicture(const Bytes& picture, const std::string& link, bool timeline, std::int32_t maxQuality);
  static Outcome<void> WechatShareLink(const std::string& title, const std::string& desc, const std::string& link, bool timeline);
  // The package reader: Open with the player's current activity, then
  // ReadToFile, true only when the destination was written completely.
  static Outcome<void> ReaderOpen();
  static Outcome<bool> ReaderReadToFile(const std::string& packagedName, const std::string& destination);
};

}  // namespace SorvaHot
