#include "netprobe/SSOTesterHttpWebRequest.h"

#include <gtest/gtest.h>

#include <mutex>

#include "netprobe/Hybrid_SSOTester.h"
#include "testkit/LoopbackServer.h"
#include "testkit/LoopbackWait.h"

namespace SorvaHot::SSOTester {
namespace {

using SorvaHybrid::Hybrid_SSOTester;
using Testkit::LoopbackRoute;
using Testkit::LoopbackServer;

struct ReplyCase {
  const char* path;
  LoopbackRoute route;
  TestStatus status;
  std::optional<std::string> errorPrefix;  // none: no error text
  bool passed;
  bool hasRecord;
};

std::vector<ReplyCase> Cases() {
  return {
      {"/pass/", {200, R"({"succ":true,"ip":"x","action":3,"extra":1})", "application/json"}, TestStatus::Success, {}, true, true},
      {"/fail/", {200, R"({"succ":false,"err":7})", "application/json"}, TestStatus::Success, {}, false, true},
      {"/html/", {200, "<html><body>portal</body></html>", "text/html"}, TestStatus::Success, {}, false, false},
      {"/empty/", {200, "", "text/plain"}, TestStatus::Success, {}, false, false},
      {"/err500/", {500, "oops", "text/plain"}, TestStatus::Error, "Exception: ", false, false},
      {"/huge/", {.generatedSize = 1024 * 1024}, TestStatus::Error, "Exception: Body exceeds", false, false},
      {"/silent/", {.stall = true}, TestStatus::Timeout, "Time out", false, false},
  };
}

class HttpTesterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    timer = std::make_shared<ManualProbeTimer>();
    ProbeTimer::Install(timer);
    for (auto& c : Cases()) server.Route(std::string(c.path) + "ssoGetIP", c.route);
  }
  void TearDown() override {
    server.ReleaseStalls();
    ProbeTimer::Install(nullptr);
  }
  std::vector<std::string> BaseUrls() {
    std::vector<std::string> urls;
    for (auto& c : Cases()) urls.push_back(server.Url(c.path));
    return urls;
  }
  LoopbackServer server;
  std::shared_ptr<ManualProbeTimer> timer;
};

// Runs one probe run of set T against every reply case and checks each tester.
template <class T>
void RunCases(HttpTesterTest& f, LoopbackServer& server, ManualProbeTimer& timer, const std::vector<std::string>& urls) {
  const auto cases = Cases();
  T::Init(urls);
  T::TestUrls();
  ASSERT_TRUE(Testkit::WallUntil([&] {
    for (size_t i = 0; i + 1 < cases.size(); ++i) {
      auto t = T::GetTester(i);
      if (!t || !t->Finished()) return false;
    }
    return true;
  }));
  EXPECT_FALSE(T::GetTester(cases.size() - 1)->Finished()) << "the silent server holds its probe";
  timer.Advance(90000);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].path);
    auto t = T::GetTester(i);
    EXPECT_EQ(t->Status(), cases[i].status);
    EXPECT_EQ(t->Passed(), cases[i].passed);
    EXPECT_EQ(t->ResultObject() != nullptr, cases[i].hasRecord);
    if (cases[i].errorPrefix) {
      EXPECT_EQ(t->Error().value_or("").rfind(*cases[i].errorPrefix, 0), 0u) << t->Error().value_or("<none>");
    } else {
      EXPECT_EQ(t->Error(), std::nullopt);
    }
    if (cases[i].status == TestStatus::Success) {
      EXPECT_EQ(t->Result(), cases[i].route.body);
    } else {
      EXPECT_EQ(t->Result(), std::nullopt);
    }
  }
  // The wire form of the probe.
  for (auto& r : server.Requests()) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, r.path) << "no query";
    EXPECT_EQ(r.Header("Content-Type"), "text/html;charset=UTF-8");
    EXPECT_EQ(r.Header("Accept"), "*/*");
    EXPECT_EQ(r.body, "");
  }
  (void)f;
}

TEST_F(HttpTesterTest, StartupTesterReplies) {
  RunCases<SSOTesterHttpWebRequest>(*this, server, *timer, BaseUrls());
  auto pass = SSOTesterHttpWebRequest::GetTester(0)->ResultObject();
  ASSERT_NE(pass, nullptr);
  EXPECT_EQ(pass->ip, "x");
  EXPECT_EQ(pass->action, 3);
  EXPECT_EQ(SSOTesterHttpWebRequest::GetTester(1)->ResultObject()->err, 7);
  EXPECT_EQ(SSOTesterHttpWebRequest::PassedCollection(), std::vector<int>{0});
  EXPECT_EQ(SSOTesterHttpWebRequest::GetTester(0)->TesterName(), "HttpWebRequest");
}

TEST_F(HttpTesterTest, PanelTesterRepliesAndCallbacks) {
  std::mutex m;
  std::vector<std::pair<int, int>> calls;
  Hybrid_SSOTester::SetRetCallback([&](int id, int result) {
    std::lock_guard<std::mutex> lock(m);
    calls.emplace_back(id, result);
  });
  Hybrid_SSOTester::TestId = 0;
  RunCases<Hybrid_SSOTester>(*this, server, *timer, BaseUrls());
  std::sort(calls.begin(), calls.end());
  std::vector<std::pair<int, int>> expected;
  for (int i = 0; i < static_cast<int>(Cases().size()); ++i) expected.emplace_back(i, i == 0 ? 1 : 0);
  EXPECT_EQ(calls, expected) << "one call per tester, ids equal to the indexes";
  EXPECT_EQ(Hybrid_SSOTester::GetTester(2)->CurTestId, 2);
  Hybrid_SSOTester::SetRetCallback(nullptr);
}

TEST_F(HttpTesterTest, AbortedProbeStaysTimedOut) {
  SSOTesterHttpWebRequest::Init({server.Url("/silent/")});
  SSOTesterHttpWebRequest::TestUrls();
  ASSERT_TRUE(server.WaitForInFlight(1));
  timer->Advance(90000);
  auto t = SSOTesterHttpWebRequest::GetTester(0);
  EXPECT_EQ(t->Status(), TestStatus::Timeout);
  // The server answers once released; the probe was aborted and its late
  // completion changes nothing. The completion holds the tester until it has
  // run and the request is gone: then nothing more can arrive.
  const long held = t.use_count();
  server.ReleaseStalls();
  ASSERT_TRUE(Testkit::WallUntil([&] { return t.use_count() < held; })) << "the aborted request lets go of its tester";
  EXPECT_EQ(t->Status(), TestStatus::Timeout);
  EXPECT_EQ(t->Error(), "Time out");
  EXPECT_EQ(t->Result(), std::nullopt);
}

TEST_F(HttpTesterTest, WatchdogAbortReachesTheServer) {
  // A server that keeps the answer coming a byte at a time sees the
  // connection close when the watchdog aborts the probe.
  Testkit::LoopbackRoute slow;
  slow.generatedSize = 100000;  // under the reply cap, so only the drip holds it
  slow.dripBytes = 1;
  slow.dripIntervalMs = 10;
  server.Route("/drip/ssoGetIP", slow);
  SSOTesterHttpWebRequest::Init({server.Url("/drip/")});
  SSOTesterHttpWebRequest::TestUrls();
  // The handler returns once the body is scripted; the drip follows.
  ASSERT_TRUE(Testkit::WallUntil([&] { return server.Count("/drip/ssoGetIP") == 1; }));
  // A few pieces written one after another: the client is still reading.
  ASSERT_TRUE(Testkit::WallUntil([&] { return server.SentBytes("/drip/ssoGetIP") >= 5; }));
  EXPECT_EQ(server.ClosedByClient("/drip/ssoGetIP"), 0);
  EXPECT_FALSE(SSOTesterHttpWebRequest::GetTester(0)->Finished());
  timer->Advance(90000);
  EXPECT_EQ(SSOTesterHttpWebRequest::GetTester(0)->Status(), TestStatus::Timeout);
  EXPECT_TRUE(Testkit::WallUntil([&] { return server.ClosedByClient("/drip/ssoGetIP") == 1; }));
}

TEST_F(HttpTesterTest, TwoProbesOfOneServerRunAtOnce) {
  server.Route("/a/ssoGetIP", {200, R"({"succ":true})", "application/json", {}, 0, 0, 0, false, true});
  server.Route("/b/ssoGetIP", {200, R"({"succ":true})", "application/json", {}, 0, 0, 0, false, true});
  SSOTesterHttpWebRequest::Init({server.Url("/a/"), server.Url("/b/")});
  SSOTesterHttpWebRequest::TestUrls();
  EXPECT_TRUE(server.WaitForInFlight(2)) << "both probes are held at the server at the same time";
  server.OpenGate();
  ASSERT_TRUE(Testkit::WallUntil([] { return SSOTesterHttpWebRequest::AllFinished(); }));
  EXPECT_EQ(SSOTesterHttpWebRequest::PassedCollection(), (std::vector<int>{0, 1}));
}

TEST_F(HttpTesterTest, RejectedUrlFailsAtStart) {
  Hybrid_SSOTester::Init({"ftp://nowhere/", "not a url/"});
  Hybrid_SSOTester::TestUrls();
  for (int i = 0; i < 2; ++i) {
    auto t = Hybrid_SSOTester::GetTester(i);
    EXPECT_TRUE(t->Finished());
    EXPECT_EQ(t->Status(), TestStatus::Error);
    EXPECT_EQ(t->Error().value_or("").rfind("Exception: ", 0), 0u);
  }
}

TEST(RespondObjectTest, ParseAndPrint) {
  EXPECT_FALSE(RespondObject::Parse("[1,2]"));
  EXPECT_FALSE(RespondObject::Parse("not json"));
  auto r = RespondObject::Parse(R"({"action":1,"succ":true,"err":2,"err_t":3,"ip":"1.2.3.4","is_enc":true,"x":[]})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Print(), "action=1 succ=True err=2 err_t=3 ip=1.2.3.4 is_enc=True");
  EXPECT_EQ(RespondObject::Parse("{}")->Print(), "action=0 succ=False err=0 err_t=0 ip= is_enc=False");
  auto c = SorvaHybrid::RespondObjectCDN::Parse(R"({"succ":true,"bd_url_list":["http://a/","http://b/"],"dma":true})");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Print(), "action=0 succ=True err=0 err_t=0 bundleUrlList=http://a/,http://b/ dma=True is_enc=False");
  EXPECT_EQ(SorvaHybrid::RespondObjectCDN::Parse(R"({"bd_url_list":[]})")->Print(),
            "action=0 succ=False err=0 err_t=0 bundleUrlList=[EMPTY] dma=False is_enc=False");
}

// A number the field cannot hold leaves the field at its default; the
// numbers around the bounds still map.
TEST(RespondObjectTest, OutOfRangeNumbersLeaveTheDefault) {
  struct Case {
    const char* number;
    int32_t want;
  } cases[] = {
      {"18446744073709551615", 0}, {"9223372036854775808", 0}, {"9223372039002259456", 0},
      {"2147483648", 0},           {"-2147483649", 0},         {"-9223372036854775808", 0},
      {"1.5", 0},                  {"1e10", 0},                {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},  {"7", 7},
  };
  for (const auto& c : cases) {
    const std::string n = c.number;
    auto r = RespondObject::Parse(R"({"action":)" + n + R"(,"err":)" + n + R"(,"err_t":)" + n + "}");
    ASSERT_TRUE(r) << n;
    EXPECT_EQ(r->action, c.want) << n;
    EXPECT_EQ(r->err, c.want) << n;
    EXPECT_EQ(r->err_t, c.want) << n;
    auto cdn = SorvaHybrid::RespondObjectCDN::Parse(R"({"action":)" + n + "}");
    ASSERT_TRUE(cdn) << n;
    EXPECT_EQ(cdn->action, c.want) << n;
  }
}

}  // namespace
}  // namespace SorvaHot::SSOTester
