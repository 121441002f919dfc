#include "bridge/AIhelpService.h"

#include <gtest/gtest.h>

#include "platform/engine/Console.h"
#include "platform/sdk/AIHelpSupport.h"

using namespace SorvaHot;
using Platform::AIHelpSupport;
using Platform::Console;

namespace {

int InitLines() {
  int n = 0;
  for (auto& l : Console::Captured()) n += l.text.find("AIhelpService Initialize") != std::string::npos;
  return n;
}

TEST(AIhelpService, StartsOnceAndRetriesAfterAFailedStartWithoutPrintingTheKey) {
  Console::SetEcho(false);
  Console::StartCapture();
  AIHelpSupport::Recorder().Fail("Init", "no network");
  AIhelpService::Instance().Initialize("app-key-SECRET", "sorva.aihelp.net", "sorva_app_1");
  EXPECT_FALSE(AIHelpSupport::Initialized());
  AIHelpSupport::Recorder().Succeed("Init");
  AIhelpService::Instance().Initialize("app-key-SECRET", "sorva.aihelp.net", "sorva_app_1");
  AIhelpService::Instance().Initialize("app-key-SECRET", "sorva.aihelp.net", "sorva_app_1");
  EXPECT_TRUE(AIHelpSupport::Initialized());
  EXPECT_EQ(InitLines(), 2);  // the failed start and the good one; the third call returns at once
  EXPECT_TRUE(Console::Contains("sorva.aihelp.net"));
  EXPECT_TRUE(Console::Contains("sorva_app_1"));
  EXPECT_FALSE(Console::Contains("app-key-SECRET"));
  EXPECT_EQ(AIHelpSupport::Recorder().Methods(), (std::vector<std::string>{"EnableLogging", "Init", "EnableLogging", "Init"}));
  EXPECT_EQ(AIHelpSupport::Recorder().Calls().front().args, std::vector<std::string>{"false"});
}

TEST(AIhelpService, ShowFAQsSendsTheUserThenTheFixedFaqScreen) {
  const Platform::FaqConfig expectedFaq{Platform::ConversationMoment::ALWAYS, {Platform::ConversationIntent::BOT_SUPPORT, true}};
  struct Case {
    std::string uid;
    std::optional<std::string> sent;
    std::string contact, conversation;
  } cases[] = {
      {"1234", std::nullopt, "1", "1"}, {"12345", "12345", "0", "0"}, {"", std::nullopt, "", "x"}, {"abcde", "abcde", "true", "false"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.uid);
    AIHelpSupport::Reset();
    ASSERT_TRUE(AIhelpService::Instance().ShowFAQs("Hero", c.uid, "s7", "vip,pay", c.contact, c.conversation));
    EXPECT_EQ(AIHelpSupport::Recorder().Methods(), (std::vector<std::string>{"UpdateUserInfo", "ShowAllFAQSections"}));
    EXPECT_EQ(AIHelpSupport::LastUserConfig(), (Platform::UserConfig{c.sent, "Hero", "s7", "vip,pay"}));
    EXPECT_EQ(AIHelpSupport::LastFaqConfig(), expectedFaq);
  }
  AIHelpSupport::Recorder().Fail("ShowAllFAQSections", "sdk not started");
  EXPECT_EQ(AIhelpService::Instance().ShowFAQs("Hero", "12345", "s", "", "", "").error, "sdk not started");
}

TEST(AIhelpService, UnreadCountLanguageAndVersion) {
  EXPECT_EQ(AIhelpService::Instance().GetUnReadCount(), 0);
  ASSERT_TRUE(AIhelpService::Instance().CheckUnreadMessage());
  AIHelpSupport::DeliverUnreadCount(3);
  EXPECT_EQ(AIhelpService::Instance().GetUnReadCount(), 3);
  ASSERT_TRUE(AIhelpService::Instance().SetSDKLanguage("ar"));
  EXPECT_EQ(AIHelpSupport::Recorder().Calls().back(), (Platform::SdkCall{"UpdateSDKLanguage", {"ar"}}));
  AIHelpSupport::SetVersion("4.2.1");
  EXPECT_EQ(AIhelpService::Instance().GetVersion(), "4.2.1");
}

}  // namespace
