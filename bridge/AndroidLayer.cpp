#include "bridge/AndroidLayer.h"

#include <vector>

#include "platform/android/JavaBridge.h"
#include "platform/android/Utf16BE.h"

namespace SorvaHot {
namespace {

using Platform::JavaValue;

// A text as UTF-16BE bytes, or null when it is empty.
JavaValue Text16OrNull(const std::string& text) {
  if (text.empty()) return Platform::JavaNull{};
  return Platform::Utf16BE::Encode(text);
}

template <class R>
Outcome<R> Static(const char* className, const char* method, std::vector<JavaValue> args = {}) {
  Platform::AndroidJavaClass cls(className);
  if (!cls.Valid()) return Outcome<R>::Failure(cls.Error());
  auto r = cls.CallStatic<R>(method, std::move(args));
  cls.Dispose();
  if (!r.ok) return Outcome<R>::Failure(std::move(r.error));
  return Outcome<R>::Success(r.value.value_or(R{}));
}

Outcome<void> StaticVoid(const char* className, const char* method, std::vector<JavaValue> args = {}) {
  Platform::AndroidJavaClass cls(className);
  if (!cls.Valid()) return Outcome<void>::Failure(cls.Error());
  auto r = cls.CallStatic<void>(method, std::move(args));
  cls.Dispose();
  return r.ok ? Outcome<void>::Success() : Outcome<void>::Failure(std::move(r.error));
}

}  // namespace

Outcome<std::string> AndroidLayer::GetDeviceID() { return Static<std::string>(DEVICE_UTILS, "GetDeviceID"); }
Outcome<std::string> AndroidLayer::GetCountry() { return Static<std::string>(DEVICE_UTILS, "GetCountry"); }
Outcome<bool> AndroidLayer::IsNotificationOpen() { return Static<bool>(NOTIFICATION_BRIDGE, "isNotificationOpen"); }

Outcome<void> AndroidLayer::SetVibrator(std::int32_t milliseconds, std::int32_t amplitude) {
  Platform::AndroidJavaObject tool(VIBRATOR_TOOL);
  if (!tool.Valid()) return Outcome<void>::Failure(tool.Error());
  auto r = tool.CallStatic<void>("setVibrator", {milliseconds, amplitude});
  tool.Dispose();
  return r.ok ? Outcome<void>::Success() : Outcome<void>::Failure(std::move(r.error));
}

Outcome<void> AndroidLayer::SetClipboardContent(const std::string& text) {
  return StaticVoid(UTILITY, "setClipboardContent", {Platform::Utf16BE::Encode(text)});
}

Outcome<void> AndroidLayer::ShareContent(const std::string& title, const std::string& content) {
  return StaticVoid(UTILITY, "shareContent", {Text16OrNull(title), Text16OrNull(content)});
}

Outcome<void> AndroidLayer::GetLocalImagePath(const std::string& objName, const std::string& methodName, const std::string& folder) {
  return StaticVoid(IMAGE_BRIDGE, "getLocalImagePath", {objName, methodName, folder});
}

Outcome<void> AndroidLayer::ShareToTwitter(const std::string& des, const std::string& imgUrl) {
  return StaticVoid(TWITTER_BRIDGE, "ShareToTwitter", {des, imgUrl});
}

Outcome<void> AndroidLayer::WechatSharePicture(const Bytes& picture, const std::string& link, bool timeline, std::int32_t maxQuality) {
  return StaticVoid(WX_BRIDGE, "WechatSharePicture", {picture, Text16OrNull(link), timeline, maxQuality});
}

Outcome<void> AndroidLayer::WechatShareLink(const std::string& title, const std::string& desc, const std::string& link, bool timeline) {
  return StaticVoid(WX_BRIDGE, "WechatShareLink", {Text16OrNull(title), Text16OrNull(desc), Text16OrNull(link), timeline});
}

Outcome<void> AndroidLayer::ReaderOpen() {
  auto activity = Platform::AndroidJavaObject::CurrentActivity();
  if (!activity.Valid()) return Outcome<void>::Failure(activity.Error());
  auto r = StaticVoid(READER, "Open", {activity.Ref()});
  activity.Dispose();
  return r;
}

Outcome<bool> AndroidLayer::ReaderReadToFile(const std::string& packagedName, const std::string& destination) {
  return Static<bool>(READER, "ReadToFile", {packagedName, destination});
}

}  // namespace SorvaHot
