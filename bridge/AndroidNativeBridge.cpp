/*
 * Passes share requests on to AndroidLayer and hands its Outcome back unchanged, after printing
 * console lines that mark the entry and the hop to Java. The picture share does one step more: it
 * loads the file here, so the Java side is given bytes and not a path.
 */
#include "bridge/AndroidNativeBridge.h"

#include "bridge/AndroidLayer.h"
#include "platform/engine/Console.h"
#include "platform/engine/FileUtil.h"

namespace SorvaHot {

using Platform::Console;

Outcome<void> AndroidNativeBridge::SocialNetWorkConnector_ShareToTwitter(const std::string& imgUrl, const std::string& des) {
  Console::Log("called SocialNetWorkConnector_ShareToTwitter!");
  Console::Log("call to Java ShareToTwitter");
  // The arguments swap places here: AndroidLayer takes the text first. Both are strings, so a
  // mix-up would still compile.
  return AndroidLayer::ShareToTwitter(des, imgUrl);
}

Outcome<void> AndroidNativeBridge::PlatformUtilies_SharePictureToWechat(const std::string& picturePath, const std::string& link,
                                                                        bool timeline, std::int32_t maxQuality) {
  Console::Log("called PlatformUtilies_SharePictureToWechat!");
  Console::Log(picturePath + "  : " + link);
  Console::Log("call to Java");
  auto picture = Platform::FileUtil::ReadAll(picturePath);
  // An unreadable file ends the call before Java is reached, although "call to Java" has been
  // printed by then.
  if (!picture) return Outcome<void>::Failure("FileNotFoundException: Could not find file '" + picturePath + "'");
  return AndroidLayer::WechatSharePicture(Bytes(picture->begin(), picture->end()), link, timeline, maxQuality);
}

Outcome<void> AndroidNativeBridge::PlatformUtilies_ShareToWechat(const std::string& title, const std::string& desc, const std::string& link,
                                                                 bool timeline) {
  Console::Log("called PlatformUtilies_ShareToWechat!");
  Console::Log(title + "  : " + desc);
  Console::Log("call to Java");
  return AndroidLayer::WechatShareLink(title, desc, link, timeline);
}

}  // namespace SorvaHot
