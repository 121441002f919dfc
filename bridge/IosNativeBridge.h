#pragma once
// The sharing entry points of the other platform: each prints its line on
// the engine console and does nothing else.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Object.h"

namespace SorvaHot {

class IosNativeBridge {
 public:
  IosNativeBridge() = delete;
  static void ShareImageByIosNativeShare(const std::string& imagePath, const std::string& cText,
                                         Platform::Handle<Platform::GameObject> observer);
  static void SocialNetworkConnector_sharePictureToWechat(const std::string& picturePath, const std::string& link, bool timeline,
                                                          std::int32_t maxQuality);
  static void SocialNetworkConnector_shareToWechat(const std::string& title, const std::string& desc, const std::string& link, bool timeline);
  static void SocialNetworkConnector_ShareToTwitter(const std::string& imgUrl, const std::string& des, const std::vector<std::string>& tags);
};

}  // namespace SorvaHot
