#include "netprobe/SSOTesterTraceroute.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>
#include <type_traits>

#include "netprobe/FakeHostResolver.h"
#include "netprobe/NetnsLab.h"
#include "platform/engine/ThreadPool.h"
#include "testkit/LoopbackWait.h"

namespace SorvaHybrid {
namespace {

using SorvaHot::SSOTester::ManualProbeTimer;
using SorvaHot::SSOTester::ProbeTimer;
using SorvaHot::SSOTester::TestStatus;
using Node = SSOTesterTraceroute::RouteNode;

TEST(RouteNodeTest, PrintTable) {
  const std::vector<std::pair<Node, std::string>> cases = {
      {Node(3, "10.0.0.1", 12, IPStatus::TtlExpired), "   3     12ms 10.0.0.1 TtlExpired"},
      {Node(5, "*", -1, IPStatus::TimedOut), "   5        * * TimedOut"},
      {Node(7, "10.0.0.9", 0, IPStatus::Success), "   7        * 10.0.0.9 Success"},
      {Node(127, "fd71::1", 123456, IPStatus::DestinationProhibited), " 127 123456ms fd71::1 DestinationProtocolUnreachable"},
      {Node(12345, "h", 123456789, IPStatus::Success), "12345 123456789ms h Success"},
  };
  for (auto& [node, line] : cases) EXPECT_EQ(node.Print(), line);
}

// Probe threads may still be sending while the process exits: the payload
// they read has no destructor that exit could run under them.
TEST(RouteNodeTest, ThePayloadIsTheDataTextAndOutlivesExit) {
  using Payload = std::remove_cvref_t<decltype(SSOTesterTraceroute::_SENDBUFFER)>;
  static_assert(std::is_trivially_destructible_v<Payload>);
  const auto& payload = SSOTesterTraceroute::_SENDBUFFER;
  EXPECT_EQ(std::string(payload.begin(), payload.end()), "abcdefghijklmnopqrstuvwxyz012345");
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Each middle line of a stopped trace is a hop line, hops counting up from 1.
void ExpectHopLines(const std::vector<std::string>& lines, size_t from, size_t to,
                    const std::function<void(int, const std::string&)>& check) {
  for (size_t i = from; i < to; ++i) {
    std::istringstream in(lines[i]);
    int hop = 0;
    in >> hop;
    EXPECT_EQ(hop, static_cast<int>(i - from + 1)) << lines[i];
    check(hop, lines[i]);
  }
}

TEST(SSOTesterTracerouteTest, TracesTheRoutedLab) {
  if (auto why = Testing::NetnsLab::Unavailable()) GTEST_SKIP() << *why;
  if (!Testing::HaveTool("traceroute")) GTEST_SKIP() << "needs traceroute";
  Testing::NetnsLab lab;
  ASSERT_TRUE(lab.Routed());
  ASSERT_TRUE(lab.Enter("c"));
  auto timer = std::make_shared<ManualProbeTimer>();
  ProbeTimer::Install(timer);

  SSOTesterTraceroute::Init({"http://10.71.2.2:8080/", "http://10.71.3.5/", "http://10.71.6.2/", "http:///", "http://localhost/"});
  SSOTesterTraceroute::TestUrls();
  auto t = [](int i) { return SSOTesterTraceroute::GetTester(i); };

  // No address: finished inside TestUrls, never Pending.
  EXPECT_TRUE(t(3)->Finished());
  EXPECT_EQ(t(3)->Status(), TestStatus::Error);
  EXPECT_EQ(t(3)->Error(), "Get host address for  failed");

  ASSERT_TRUE(Testkit::WallUntil([&] { return t(0)->Finished() && t(4)->Finished(); }));
  EXPECT_EQ(t(0)->Status(), TestStatus::Success);
  EXPECT_EQ(t(0)->Error(), "");
  const auto lines = Lines(t(0)->Result().value_or(""));
  ASSERT_EQ(lines.size(), 4u) << t(0)->Result().value_or("");
  EXPECT_EQ(lines[0], "Host=10.71.2.2");
  EXPECT_EQ(lines[3], "Finish");
  // Hop addresses as traceroute -I sees them.
  const auto tr = lab.Exec("c", {"traceroute", "-I", "-n", "-N", "1", "-q", "1", "-w", "1", "10.71.2.2"});
  const auto trLines = Lines(tr.out);
  ASSERT_GE(trLines.size(), 3u) << tr.out;
  for (int hop = 1; hop <= 2; ++hop) {
    std::istringstream ours(lines[hop]), theirs(trLines[hop]);
    int h1, h2;
    std::string delay, addr1, status, addr2;
    ours >> h1 >> delay >> addr1 >> status;
    theirs >> h2 >> addr2;
    EXPECT_EQ(h1, hop);
    EXPECT_EQ(h2, hop);
    EXPECT_EQ(addr1, addr2);
    EXPECT_EQ(status, hop == 1 ? "TtlExpired" : "Success");
  }

  EXPECT_EQ(t(4)->Status(), TestStatus::Success);
  EXPECT_TRUE(t(4)->HostAddress() == "127.0.0.1" || t(4)->HostAddress() == "::1") << t(4)->HostAddress();
  EXPECT_EQ(Lines(*t(4)->Result()).size(), 3u) << "one hop to loopback";

  // The watchdog is to stop traces under way: both have begun.
  ASSERT_TRUE(Testkit::WallUntil([&] { return t(1)->TraceStarted() && t(2)->TraceStarted(); }));
  EXPECT_EQ(t(1)->Status(), TestStatus::Pending) << "an unreachable host never answers Success";
  EXPECT_EQ(t(2)->Status(), TestStatus::Pending);
  timer->Advance(90000);
  for (int i : {1, 2}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t(i)->Status(), TestStatus::Error);
    const auto log = Lines(t(i)->Error().value_or(""));
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.front(), i == 1 ? "Host=10.71.3.5" : "Host=10.71.6.2");
    EXPECT_EQ(log.back(), "Stopped under DoStopTest command");
    ExpectHopLines(log, 1, log.size() - 1, [&](int hop, const std::string& line) {
      const bool timedOut = line.size() > 13 && line.substr(4) == "        * * TimedOut";
      if (i == 1) {
        // The router's route errors are rate limited: the rest time out.
        EXPECT_TRUE(timedOut || line.find(" 10.71.1.1 DestinationHostUnreachable") != std::string::npos) << line;
      } else if (hop == 1) {
        EXPECT_NE(line.find(" 10.71.1.1 TtlExpired"), std::string::npos) << line;
      } else {
        EXPECT_TRUE(timedOut) << line;
      }
    });
  }
  ProbeTimer::Install(nullptr);
}

// The host name is looked up off the main thread: TestUrls returns while a
// lookup is still out (one that takes seconds holds no frame), and each
// answer finishes its tester as the blocking lookup did.
TEST(SSOTesterTracerouteTest, NamesResolveOffTheMainThread) {
  auto timer = std::make_shared<ManualProbeTimer>();
  ProbeTimer::Install(timer);
  auto resolver = std::make_shared<Testing::FakeHostResolver>();
  HostResolver::Install(resolver);
  SSOTesterTraceroute::Init({"http://none.test/", "http://gone.test/", "http://broken.test/", "http://late.test/"});
  SSOTesterTraceroute::TestUrls();
  auto t = [](int i) { return SSOTesterTraceroute::GetTester(i); };
  EXPECT_EQ(resolver->names, (std::vector<std::string>{"none.test", "gone.test", "broken.test", "late.test"}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t(i)->Status(), TestStatus::Pending) << i;
  ASSERT_EQ(resolver->pending.size(), 4u);

  resolver->pending[0](std::vector<std::string>{}, "");
  resolver->pending[1](std::nullopt, HostResolver::_NO_ADDRESS);
  resolver->pending[2](std::nullopt, "Temporary failure in name resolution");
  EXPECT_EQ(t(0)->Status(), TestStatus::Error);
  EXPECT_EQ(t(0)->Error(), "Get host address for none.test failed");
  EXPECT_EQ(t(1)->Error(), "Get host address for gone.test failed");
  EXPECT_EQ(t(1)->HostAddress(), "");
  EXPECT_EQ(t(2)->Status(), TestStatus::Error);
  EXPECT_EQ(t(2)->Error(), "Exception: std::runtime_error: resolving broken.test: Temporary failure in name resolution");

  // Stopped while its lookup is out: the late answer starts no trace.
  timer->Advance(90000);
  EXPECT_EQ(t(3)->Error(), "Stopped under DoStopTest command");
  resolver->pending[3](std::vector<std::string>{"127.0.0.1"}, "");
  EXPECT_EQ(t(3)->HostAddress(), "");
  EXPECT_EQ(t(3)->Error(), "Stopped under DoStopTest command");
  HostResolver::Install(nullptr);
  ProbeTimer::Install(nullptr);
}

// The real lookup as well: with every pool thread held, TestUrls returns
// with "localhost" still out; once the pool is free the name resolves to a
// loopback address there and the trace begins.
TEST(SSOTesterTracerouteTest, LocalhostResolvesOnThePoolWithTheRealResolver) {
  auto timer = std::make_shared<ManualProbeTimer>();
  ProbeTimer::Install(timer);
  HostResolver::Install(nullptr);
  const unsigned workers = Platform::ThreadPool::Size();
  std::atomic<unsigned> held{0};
  std::atomic<bool> free{false};
  struct Free {
    std::atomic<bool>& flag;
    ~Free() {
      flag.store(true);
      flag.notify_all();
      Platform::ThreadPool::WaitIdle();
    }
  } freeAtEnd{free};
  for (unsigned i = 0; i < workers; ++i) {
    Platform::ThreadPool::Run([&] {
      ++held;
      free.wait(false);
    });
  }
  ASSERT_TRUE(Testkit::WallUntil([&] { return held.load() == workers; }));

  SSOTesterTraceroute::Init({"http://localhost/"});
  SSOTesterTraceroute::TestUrls();
  auto t = SSOTesterTraceroute::GetTester(0);
  EXPECT_EQ(t->Status(), TestStatus::Pending);
  EXPECT_EQ(t->HostName(), "localhost");
  EXPECT_EQ(t->HostAddress(), "") << "looked up before the pool was free";
  free.store(true);
  free.notify_all();
  ASSERT_TRUE(Testkit::WallUntil([&] { return t->TraceStarted(); }));
  EXPECT_TRUE(t->HostAddress() == "127.0.0.1" || t->HostAddress() == "::1") << t->HostAddress();
  timer->Advance(90000);
  EXPECT_TRUE(t->Finished());
  ProbeTimer::Install(nullptr);
}

}  // namespace
}  // namespace SorvaHybrid
