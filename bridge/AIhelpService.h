#pragma once
// The single entry to the customer-support SDK: started once per process
// with the build's app key, domain and app id (a failed start is retried
// by the next Initialize), and the FAQ screen for a player with the
// conversation entry always available. The app key is never printed.
// Main thread.
#include <cstdint>
#include <string>

#include "bridge/Outcome.h"

namespace SorvaHot {

class AIhelpService {
 public:
  static AIhelpService& Instance();

  void Initialize(const std::string& appkey, const std::string& domain, const std::string& appId);
  // The two flag texts do not change the screen.
  Outcome<void> ShowFAQs(const std::string& playerName, const std::string& playerUid, const std::string& serverId,
                         const std::string& tagString, const std::string& showContactButtonFlag, const std::string& showConversationFlag);
  // The user id is sent only when playerUid is longer than 4 characters.
  Outcome<void> UpdateUserInfo(const std::string& playerName, const std::string& playerUid, const std::string& serverId,
                               const std::string& tagString);
  Outcome<void> SetSDKLanguage(const std::string& lang);
  Outcome<void> CheckUnreadMessage();
  std::int32_t GetUnReadCount() const { return unReadCount; }
  std::string GetVersion();

 private:
  AIhelpService() = default;
  void OnMessageCountArrivedCallback(std::int32_t msgCount) { unReadCount = msgCount; }

  std::int32_t unReadCount = 0;
  bool _needInitialize = true;
};

}  // namespace SorvaHot
