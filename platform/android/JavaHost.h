#pragma once
// The host's stand-in for the Java side: the maker's platform classes
// (com.quenlix.*) and the player activity, served to the bridge of
// JavaBridge.h. Every call is recorded with its decoded arguments; tests can
// make a method answer a value, fail with a Java exception, or make a class
// absent; live handles are counted so leaks show. Safe from any thread.
//
// The maker's classes, with their defaults:
//   com.quenlix.device.DeviceUtils       static String GetDeviceID() -> "", static String GetCountry() -> "US"
//   com.quenlix.deviceBridge.NotificationBridge  static boolean isNotificationOpen() -> true
//   com.quenlix.vibrate.VibratorTool     new VibratorTool(); static void setVibrator(int ms, int amplitude)
//   com.quenlix.platform.Utility         static void setClipboardContent(byte[] text16)
//                                        static void shareContent(byte[] title16, byte[] content16)
//   com.quenlix.image.ImageBridge        static void getLocalImagePath(String obj, String method, String folder)
//   com.quenlix.TwitterBridge            static void ShareToTwitter(String des, String imgUrl)
//   com.quenlix.WXBridge                 static void WechatSharePicture(byte[] picture, byte[] link16, boolean timeline, int maxQuality)
//                                        static void WechatShareLink(byte[] title16, byte[] desc16, byte[] link16, boolean timeline)
//   com.quenlix.Reader                   static void Open(Activity), static boolean ReadToFile(String name, String dest):
//                                        copies <package folder>/<name> to dest, true when written completely
// (text16 = a text as UTF-16BE bytes; the records show it decoded.)
#include <functional>
#include <string>
#include <vector>

#include "platform/android/JavaBridge.h"

namespace Platform {

struct JavaCallRecord {
  detail::CallKind kind = detail::CallKind::Static;
  std::string className;
  std::string method;  // "<init>" for a construction
  std::vector<JavaValue> args;
  // One text per argument: strings as they are, text16 byte arrays decoded,
  // other byte arrays as "byte[N]", "null", "true"/"false", numbers in
  // decimal, objects as "<class>@<id>".
  std::vector<std::string> decoded;
  std::string raised;  // the Java exception text when the call failed
};

struct JavaParam {
  JavaKind kind;
  bool text16 = false;  // a byte[] that carries a UTF-16BE text
};

// Computes a method's answer; set `raised` to fail the call instead.
using JavaHandler = std::function<JavaValue(const JavaCallRecord& call, std::string& raised)>;

class JavaHost {
 public:
  // Back to the maker's classes with their defaults; forgets records, answers,
  // failures and absences. Live handles stay counted.
  static void Reset();

  // Defines (or redefines) a method; "<init>" defines a constructor.
  static void Define(const std::string& className, const std::string& method, detail::CallKind kind,
                     std::vector<JavaParam> params, JavaKind ret, JavaHandler handler = {});
  // From now on the method answers `value` (checked against its return kind).
  static void Answer(const std::string& className, const std::string& method, JavaValue value);
  // From now on the method raises `exception`, e.g. "java.lang.SecurityException: denied".
  static void Fail(const std::string& className, const std::string& method, std::string exception);
  // An absent class cannot be acquired or constructed (ClassNotFoundException).
  static void SetAbsent(const std::string& className, bool absent = true);

  static std::vector<JavaCallRecord> Calls();
  static void ClearCalls();
  // Class and object handles acquired and not yet released.
  static int LiveHandles();
};

}  // namespace Platform
