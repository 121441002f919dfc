#pragma once
// Stand-in for the customer-support SDK: logging switch, start with app key,
// domain and app id, user information, the FAQ screen with its
// configuration, language, unread-message polling and version. It keeps the
// last configurations it was given so tests can read them back.
#include <functional>
#include <optional>
#include <string>

#include "platform/sdk/SdkRecorder.h"

namespace Platform {

enum class ConversationIntent { BOT_SUPPORT = 1, HUMAN_SUPPORT = 2 };
enum class ConversationMoment { NEVER = 1001, ALWAYS = 1002, ONLY_IN_ANSWER_PAGE = 1003, AFTER_MARKING_UNHELPFUL = 1004 };

struct ConversationConfig {
  ConversationIntent conversationIntent = ConversationIntent::BOT_SUPPORT;
  bool alwaysShowHumanSupportButtonInBotPage = false;
  bool operator==(const ConversationConfig&) const = default;
};

struct FaqConfig {
  ConversationMoment showConversationMoment = ConversationMoment::NEVER;
  ConversationConfig conversationConfig;
  bool operator==(const FaqConfig&) const = default;
};

struct UserConfig {
  std::optional<std::string> userId;  // none: the SDK keeps an anonymous user
  std::string userName;
  std::string serverId;
  std::string userTags;
  bool operator==(const UserConfig&) const = default;
};

class AIHelpSupport {
 public:
  static SdkStatus EnableLogging(bool enable);
  static SdkStatus Init(const std::string& appKey, const std::string& domain, const std::string& appId);
  static SdkStatus UpdateUserInfo(const UserConfig& config);
  static SdkStatus ShowAllFAQSections(const FaqConfig& config);
  static SdkStatus UpdateSDKLanguage(const std::string& language);
  static SdkStatus StartUnreadMessageCountPolling(std::function<void(int)> onCount);
  static std::string GetSDKVersion();

  // Tests.
  static SdkRecorder& Recorder();
  static void Reset();
  static bool Initialized();
  static std::optional<UserConfig> LastUserConfig();
  static std::optional<FaqConfig> LastFaqConfig();
  // Delivers an unread count to the polling callback, as the SDK would.
  static void DeliverUnreadCount(int count);
  static void SetVersion(std::string version);
};

}  // namespace Platform
