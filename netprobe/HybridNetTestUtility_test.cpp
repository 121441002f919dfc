/*
 * Checks the text helpers against tables of expected strings, and the module hooks against two
 * small modules registered inside the test process. The modules share class and member names but
 * differ in types, so switching the main module name alone decides which one answers. Results
 * travel through file-level globals that the registered functions fill. The stored address list,
 * the module name and the registrations are process-wide, so they outlast the test that sets them.
 */
#include "netprobe/HybridNetTestUtility.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/hotruntime/HotRuntime.h"

namespace SorvaHybrid {

// Has to run before anything else in the process stores a list, since its first check expects
// none. It ends by clearing the list again.
TEST(HybridNetTestUtility, HybridCDNUrlsKeepsTheListAsGivenAndCanBeCleared) {
  EXPECT_FALSE(HybridNetTestUtility::HybridCDNUrls());  // absent before the first SSO query
  // An empty entry and trailing separators stay: the readers filter.
  const std::vector<std::string> reply = {"", "http://cdn.example/a/", "http://cdn.example/b\\"};
  HybridNetTestUtility::SetHybridCDNUrls(reply);
  EXPECT_EQ(HybridNetTestUtility::HybridCDNUrls(), reply);
  // An engaged but empty list must stay distinct from no list, so a reader can tell a reply
  // without addresses from no reply.
  HybridNetTestUtility::SetHybridCDNUrls(std::vector<std::string>{});
  EXPECT_EQ(HybridNetTestUtility::HybridCDNUrls(), std::vector<std::string>{});  // empty is not absent
  HybridNetTestUtility::SetHybridCDNUrls(std::nullopt);
  EXPECT_FALSE(HybridNetTestUtility::HybridCDNUrls());
}

}  // namespace SorvaHybrid

namespace SorvaHybrid {
namespace {

// Covers the enum values with a text of their own, plus values cast from outside, which take
// Cell's colour or give the empty text.
TEST(HybridNetTestUtility, WordsColoursAndTitles) {
  using C = ENetStrColor;
  struct {
    C color;
    const char* shown;
  } colours[] = {{C::Title, "[A2C4DC]x[-]"}, {C::Cell, "[7893A5]x[-]"},    {C::Normal, "[FFFFFF]x[-]"},
                 {C::Red, "[DC1414]x[-]"},   {C::Green, "[32FA32]x[-]"}, {static_cast<C>(7), "[7893A5]x[-]"},
                 {static_cast<C>(-1), "[7893A5]x[-]"}};
  for (auto& c : colours) EXPECT_EQ(HybridNetTestUtility::GetNetColorStr(c.color, "x"), c.shown);
  // An empty text still gets both the opening and the closing tag.
  EXPECT_EQ(HybridNetTestUtility::GetNetColorStr(C::Normal, ""), "[FFFFFF][-]");

  using S = ENetTestState;
  struct {
    S state;
    const char* shown;
  } words[] = {{S::DEFAULT, "[FFFFFF]Waiting[-]"}, {S::TESTING, "[FFFFFF]Testing[-]"},
               {S::PREPARE, "[FFFFFF]Preparing[-]"}, {S::SUCCESS, "[32FA32]Success[-]"},
               {S::INTERRUPT, "[DC1414]Interrupt[-]"}, {S::FAILED, "[DC1414]Failed[-]"},
               {static_cast<S>(6), ""}};
  for (auto& w : words) EXPECT_EQ(HybridNetTestUtility::GetNetTestStateStr(w.state), w.shown);

  using T = ENetTestType;
  EXPECT_EQ(HybridNetTestUtility::GetNetTestTypeStr(T::DNSCheckTest), "DNS Connect");
  EXPECT_EQ(HybridNetTestUtility::GetNetTestTypeStr(T::NetWorkSSOTest), "Net SSO Test");
  EXPECT_EQ(HybridNetTestUtility::GetNetTestTypeStr(T::DownloadResTest), "Download Test");
  EXPECT_EQ(HybridNetTestUtility::GetNetTestTypeStr(T::GameConnectTest), "Server Connect Test");
  EXPECT_EQ(HybridNetTestUtility::GetNetTestTypeStr(static_cast<T>(4)), "");
  EXPECT_STREQ(HybridNetTestUtility::StrTesting, "Testing ... ");
}

TEST(HybridNetTestUtility, GetUrlName) {
  struct {
    std::string url, fallback, name;
  } cases[] = {
      {"http://sso.region.com/sso/", "F", "SRC0"},
      {"https://api.game.cn/", "F", "AGC1"},
      {"http://cdn.game.net/", "F", "CGN"},
      {"http://10.2.3.4/7/", "F", "12347"},
      {"http://localhost/sso/", "SSOTestPoint1", "SSOTestPoint1"},
      {"", "SSOTestPoint1", "SSOTestPoint1"},
      {"http://sso.x.cc/", "F", "SXC"},  // ends in C, but neither COM nor CN
      {"http://www.site.com.cn/", "F", "WSCC1"},
      {"http://com.y.z/", "F", "CYZ"},
      {"http://sso.region.com:8080/8/", "F", "SRC08"},
      {"https://a-b.c_d.e/12/x/34/", "F", "ACE12"},  // the first all-digit segment only
      {"ftp://host/99/", "F", "F99"},                 // digits reach the fallback too
      {"http://host/99", "F", "F"},                   // a segment needs its closing slash
      {"a..b.c", "F", "ABC"},                         // empty parts are dropped
      {"a..b", "F", "F"},
      {"http://A.B.Com/", "F", "ABC0"},  // upper-cased before the test
      {"x://.a.b.c/", "F", "ABC"},       // the match starts at the first word character
      {"http://\xC3\xA9t\xC3\xA9.a.b.c/", "F", "ABC"},  // non-ASCII letters are not word characters
      {std::string(100000, 'a') + "-", "F", "F"},  // long remote text runs in linear time
  };
  // The trace is cut to 60 characters so that a failure in the very long row stays readable.
  for (auto& c : cases) EXPECT_EQ(HybridNetTestUtility::GetUrlName(c.url, c.fallback), c.name) << c.url.substr(0, 60);
}

// A stand-in for the hot-update main code module.
std::vector<std::string> g_startedWith;
// Keeps the callback handed to the start hook, so the test can report a result itself at a moment
// it chooses.
std::function<void(int32_t, bool)> g_report;
int g_stops = 0;

// The module name set here has to equal the one the test passes to SetMainModule. The chained &&
// stops at the first registration that fails and returns false.
bool RegisterFakeMain(Platform::HotRegistrar& r) {
  r.SetModuleName("Test.DiagMain");
  return r.Method("BaseDefine.GetServerCDNUrls", []() { return std::vector<std::string>{"http://c.d.e/", ""}; }) &&
         r.Property("BaseDefine.SERVER_GAME_URL_LIST", [] { return std::vector<std::string>{"g1", "g2"}; }) &&
         r.Method("HybridHelper.StartRPCNetTest",
                  [](std::vector<std::string> urls, std::function<void(int32_t, bool)> report) {
                    // Both arguments are taken by value and moved into the globals, so they are
                    // still there after the hook returns.
                    g_startedWith = std::move(urls);
                    g_report = std::move(report);
                  }) &&
         r.Method("HybridHelper.StopRPCNetTest", []() { ++g_stops; });
}

// The same hook names with unfit types: a number and a single string where lists are expected, a
// start method without the callback parameter, and a stop method that throws. The start method
// raises g_stops, so a call made by mistake would show in the count.
bool RegisterWrongTypes(Platform::HotRegistrar& r) {
  r.SetModuleName("Test.WrongMain");
  return r.Method("BaseDefine.GetServerCDNUrls", []() { return 5; }) &&
         r.Property("BaseDefine.SERVER_GAME_URL_LIST", [] { return std::string("g1"); }) &&
         // Same name, other parameters: not the hook.
         r.Method("HybridHelper.StartRPCNetTest", [](std::vector<std::string>) { ++g_stops; }) &&
         r.Method("HybridHelper.StopRPCNetTest", []() -> int { throw std::runtime_error("hot side broke"); });
}

// The order is fixed: the first checks need the modules unregistered, the middle ones use the
// matching module, and the last ones switch to the unfit module.
TEST(HybridNetTestUtility, HooksOfTheMainModule) {
  bool called = false;
  // Refers to a local variable, and g_report still holds a copy when the test is over, so nothing
  // may call g_report after that.
  auto action = [&](int32_t, bool) { called = true; };
  // Not loaded: no lists, no test, no callback.
  HybridNetTestUtility::SetMainModule("Test.DiagMain");
  EXPECT_FALSE(HybridNetTestUtility::GetServerCDNUrls());
  EXPECT_FALSE(HybridNetTestUtility::GetServerGameUrlList());
  HybridNetTestUtility::StartRPCNetTest({"g"}, action);
  HybridNetTestUtility::StopRPCNetTest();
  EXPECT_FALSE(called);
  // An empty module name finds no class either.
  EXPECT_FALSE(HybridNetTestUtility::GetClassTypeFromDll("", "BaseDefine"));

  // Both modules are registered together although each has a BaseDefine class, so the calls below
  // also show that the lookup keeps to the named module.
  ASSERT_TRUE(Platform::HotRuntime::RegisterInProcess(&RegisterFakeMain));
  ASSERT_TRUE(Platform::HotRuntime::RegisterInProcess(&RegisterWrongTypes));
  // The empty entry must come through: the hook passes the list on unfiltered.
  EXPECT_EQ(HybridNetTestUtility::GetServerCDNUrls(), (std::vector<std::string>{"http://c.d.e/", ""}));
  EXPECT_EQ(HybridNetTestUtility::GetServerGameUrlList(), (std::vector<std::string>{"g1", "g2"}));
  HybridNetTestUtility::StartRPCNetTest({"g1", "g2"}, action);
  EXPECT_EQ(g_startedWith, (std::vector<std::string>{"g1", "g2"}));
  ASSERT_TRUE(g_report);
  // Calling the stored function sets the local flag, which proves that the callback reached the
  // hot side intact.
  g_report(0, true);
  EXPECT_TRUE(called);
  HybridNetTestUtility::StopRPCNetTest();
  EXPECT_EQ(g_stops, 1);

  // Changing the name is enough to redirect the next hook call, since no class or method is
  // cached.
  HybridNetTestUtility::SetMainModule("Test.WrongMain");
  EXPECT_FALSE(HybridNetTestUtility::GetServerCDNUrls());  // not a text array
  EXPECT_FALSE(HybridNetTestUtility::GetServerGameUrlList());
  HybridNetTestUtility::StartRPCNetTest({"g"}, action);  // no such overload
  // Still 1 from the stop above: had the one-parameter start method been called, the count would
  // be 2.
  EXPECT_EQ(g_stops, 1);
  EXPECT_THROW(HybridNetTestUtility::StopRPCNetTest(), std::runtime_error);  // reaches the caller
}

}  // namespace
}  // namespace SorvaHybrid
