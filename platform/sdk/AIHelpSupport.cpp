/*
 * Answers the support calls from one process-wide state without contacting a service. Each SDK
 * call goes through the recorder first, and a call that changes the state does so only if the
 * recorder reports success; one told to fail is still recorded.
 */
#include "platform/sdk/AIHelpSupport.h"

namespace Platform {
namespace {
struct State {
  SdkRecorder recorder;
  bool initialized = false;
  std::optional<UserConfig> user;
  std::optional<FaqConfig> faq;
  std::function<void(int)> onCount;
  std::string version = "5.0.0";
};
State& S() {
  static State s;
  return s;
}
}  // namespace

SdkStatus AIHelpSupport::EnableLogging(bool enable) { return S().recorder.Record("EnableLogging", {SdkRecorder::Flag(enable)}); }

SdkStatus AIHelpSupport::Init(const std::string& appKey, const std::string& domain, const std::string& appId) {
  auto st = S().recorder.Record("Init", {SdkRecorder::Secret(appKey), domain, appId});
  if (st) S().initialized = true;
  return st;
}

SdkStatus AIHelpSupport::UpdateUserInfo(const UserConfig& config) {
  // A missing user id is recorded as a marker text, which keeps it apart from an empty one; the
  // stored config keeps the optional itself.
  auto st = S().recorder.Record("UpdateUserInfo", {config.userId.value_or("<none>"), config.userName, config.serverId, config.userTags});
  if (st) S().user = config;
  return st;
}

SdkStatus AIHelpSupport::ShowAllFAQSections(const FaqConfig& config) {
  // The enums are recorded as their numbers, so ALWAYS with HUMAN_SUPPORT and no button reads
  // "1002", "2", "false".
  auto st = S().recorder.Record("ShowAllFAQSections",
                                {std::to_string(static_cast<int>(config.showConversationMoment)),
                                 std::to_string(static_cast<int>(config.conversationConfig.conversationIntent)),
                                 SdkRecorder::Flag(config.conversationConfig.alwaysShowHumanSupportButtonInBotPage)});
  if (st) S().faq = config;
  return st;
}

SdkStatus AIHelpSupport::UpdateSDKLanguage(const std::string& language) { return S().recorder.Record("UpdateSDKLanguage", {language}); }

SdkStatus AIHelpSupport::StartUnreadMessageCountPolling(std::function<void(int)> onCount) {
  auto st = S().recorder.Record("StartUnreadMessageCountPolling");
  if (st) S().onCount = std::move(onCount);
  return st;
}

std::string AIHelpSupport::GetSDKVersion() {
  // The status is not used, so the version is returned even when this method was told to fail.
  S().recorder.Record("GetSDKVersion");
  return S().version;
}

SdkRecorder& AIHelpSupport::Recorder() { return S().recorder; }
// Assigns a fresh state in place: references from Recorder() stay valid, while calls, told
// failures, the callback and a set version are gone.
void AIHelpSupport::Reset() { S() = State{}; }
bool AIHelpSupport::Initialized() { return S().initialized; }
std::optional<UserConfig> AIHelpSupport::LastUserConfig() { return S().user; }
std::optional<FaqConfig> AIHelpSupport::LastFaqConfig() { return S().faq; }
void AIHelpSupport::DeliverUnreadCount(int count) {
  if (S().onCount) S().onCount(count);
}
void AIHelpSupport::SetVersion(std::string version) { S().version = std::move(version); }

}  // namespace Platform
