#pragma once
// Twitter and WeChat sharing through the maker's Android layer, each
// announced by its engine-console lines. Failures (a picture file that
// cannot be read, a Java exception) come back to the caller.
#include <cstdint>
#include <string>

#include "bridge/Outcome.h"

namespace SorvaHot {

class AndroidNativeBridge {
 public:
  AndroidNativeBridge() = delete;
  static Outcome<void> SocialNetWorkConnector_ShareToTwitter(const std::string& imgUrl, const std::string& des);
  static Outcome<void> PlatformUtilies_SharePictureToWechat(const std::string& picturePath, const std::string& link, bool timeline,
                                                            std::int32_t maxQuality);
  static Outcome<void> PlatformUtilies_ShareToWechat(const std::string& title, const std::string& desc, const std::string& link,
                                                     bool timeline);
};

}  // namespace SorvaHot
