#include "bridge/AIhelpService.h"

#include "base/Format.h"
#include "platform/engine/Console.h"
#include "platform/sdk/AIHelpSupport.h"

namespace SorvaHot {

using Platform::AIHelpSupport;

namespace {
Outcome<void> From(const Platform::SdkStatus& st) { return st ? Outcome<void>::Success() : Outcome<void>::Failure(st.error); }
}  // namespace

AIhelpService& AIhelpService::Instance() {
  static AIhelpService* instance = new AIhelpService();  // lives for the process
  return *instance;
}

void AIhelpService::Initialize(const std::string& appkey, const std::string& domain, const std::string& appId) {
  if (!_needInitialize) return;
  Platform::Console::Log(Format("AIhelpService Initialize domain = {0}, appId = {1}", domain, appId));
  if (!AIHelpSupport::EnableLogging(false)) return;
  if (!AIHelpSupport::Init(appkey, domain, appId)) return;
  _needInitialize = false;
}

Outcome<void> AIhelpService::ShowFAQs(const std::string& playerName, const std::string& playerUid, const std::string& serverId,
                                      const std::string& tagString, const std::string&, const std::string&) {
  if (auto r = UpdateUserInfo(playerName, playerUid, serverId, tagString); !r) return r;
  Platform::ConversationConfig conversation;
  conversation.conversationIntent = Platform::ConversationIntent::BOT_SUPPORT;
  conversation.alwaysShowHumanSupportButtonInBotPage = true;
  Platform::FaqConfig faq;
  faq.showConversationMoment = Platform::ConversationMoment::ALWAYS;
  faq.conversationConfig = conversation;
  return From(AIHelpSupport::ShowAllFAQSections(faq));
}

Outcome<void> AIhelpService::UpdateUserInfo(const std::string& playerName, const std::string& playerUid, const std::string& serverId,
                                            const std::string& tagString) {
  Platform::UserConfig user;
  if (playerUid.size() > 4) user.userId = playerUid;
  user.userName = playerName;
  user.serverId = serverId;
  user.userTags = tagString;
  return From(AIHelpSupport::UpdateUserInfo(user));
}

Outcome<void> AIhelpService::SetSDKLanguage(const std::string& lang) { return From(AIHelpSupport::UpdateSDKLanguage(lang)); }

Outcome<void> AIhelpService::CheckUnreadMessage() {
  return From(AIHelpSupport::StartUnreadMessageCountPolling([this](int count) { OnMessageCountArrivedCallback(count); }));
}

std::string AIhelpService::GetVersion() { return AIHelpSupport::GetSDKVersion(); }

}  // namespace SorvaHot
