#include "bridge/IosNativeBridge.h"

#include "platform/engine/Console.h"

namespace SorvaHot {

void IosNativeBridge::ShareImageByIosNativeShare(const std::string&, const std::string&, Platform::Handle<Platform::GameObject>) {
  Platform::Console::Log("IosNativeBridge Call ShareImageByIosNativeShare !");
}
void IosNativeBridge::SocialNetworkConnector_sharePictureToWechat(const std::string&, const std::string&, bool, std::int32_t) {
  Platform::Console::Log("IosNativeBridge Call SocialNetworkConnector_sharePictureToWechat !");
}
void IosNativeBridge::SocialNetworkConnector_shareToWechat(const std::string&, const std::string&, const std::string&, bool) {
  Platform::Console::Log("IosNativeBridge Call SocialNetworkConnector_shareToWechat !");
}
void IosNativeBridge::SocialNetworkConnector_ShareToTwitter(const std::string&, const std::string&, const std::vector<std::string>&) {
  Platform::Console::Log("IosNativeBridge Call SocialNetworkConnector_ShareToTwitter !");
}

}  // namespace SorvaHot
