/*
 * Drives the tester with a resolver that answers only on demand and a clock that the test
 * advances, so outcomes and time limits are exact and need no waiting. The fixture installs the
 * fake resolver for each of its tests and removes it afterwards. Answers are given by calling the
 * stored completions, which run on the test's own thread. The last test uses the system resolver
 * instead and has to wait for a pool thread.
 */
#include "netprobe/HybridNetworkUrlTester.h"

#include <gtest/gtest.h>

#include <condition_variable>

#include "netprobe/FakeHostResolver.h"
#include "netprobe/NetnsLab.h"
#include "platform/engine/Time.h"

namespace SorvaHybrid {
namespace {

using FakeResolver = Testing::FakeHostResolver;

class UrlTesterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Platform::Time::Reset();
    resolver = std::make_shared<FakeResolver>();
    HostResolver::Install(resolver);
  }
  // The resolver is process-wide, so without this the real-resolver test and others would meet the
  // fake one.
  void TearDown() override { HostResolver::Install(nullptr); }
  // The clock moves first because TestUpdate adds the length of the frame that has just passed.
  void Frame(double dt) {
    Platform::Time::Advance(dt);
    tester.TestUpdate();
  }
  std::shared_ptr<FakeResolver> resolver;
  HybridNetworkUrlTester tester;
  int calls = 0;
};

TEST_F(UrlTesterTest, CandidatesAndTheAddressLookedUp) {
  struct Case {
    std::optional<std::string> v4, v6;
    // The text expected to reach the resolver, after the port is cut off and with a valid IPv6
    // candidate taking precedence.
    std::string looked;  // "" = nothing looked up
  };
  const std::vector<Case> cases = {
      {"10.1.2.3:8080", "", "10.1.2.3"},
      {"10.1.2.3:8080", "[2001:db8::1]:443", "[2001:db8::1]"},
      {"10.1.2.3:8080", "fe80::1", "fe80:"},
      {":80", std::nullopt, ":80"},
      {"server.test", std::nullopt, "server.test"},
      {"", "", ""},
      {std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v4.value_or("<none>") + " / " + c.v6.value_or("<none>"));
    HybridNetworkUrlTester t;
    t.Init(c.v4, c.v6, false);
    int called = 0;
    // The fake gathers names across all rows, so they are cleared to leave only this row's lookup.
    resolver->names.clear();
    t.DoTest([&] { ++called; });
    if (c.looked.empty()) {
      EXPECT_TRUE(resolver->names.empty());
      EXPECT_EQ(called, 1) << "no valid candidate ends the test at once";
      EXPECT_FALSE(t.Testing());
    } else {
      EXPECT_EQ(resolver->names, std::vector<std::string>{c.looked});
      EXPECT_TRUE(t.Testing());
      EXPECT_EQ(called, 0);
    }
  }
  HybridNetworkUrlTester t;
  t.Init("10.1.2.3:8080", std::nullopt, true);
  EXPECT_EQ(t.Ipv4().Address(), "10.1.2.3");
  EXPECT_FALSE(t.Ipv6().IsValid());
  t.Init("10.1.2.3:8080", "", false);  // same text: kept as it is
  EXPECT_EQ(t.Ipv4().Url(), "10.1.2.3:8080");
}

TEST_F(UrlTesterTest, LookupOutcomes) {
  struct Case {
    const char* name;
    std::optional<std::vector<std::string>> addresses;
    bool success;
  };
  // Only a list whose first text is not empty counts as success; a list that is present but empty
  // fails just like an error.
  const std::vector<Case> cases = {
      {"an address", std::vector<std::string>{"10.1.2.3", "::1"}, true},
      {"empty list", std::vector<std::string>{}, false},
      {"empty first text", std::vector<std::string>{""}, false},
      {"lookup error", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HybridNetworkUrlTester t;
    t.Init("host.test:1", "", false);
    int called = 0;
    // The checks inside the callback matter: they show that the state is already final when the
    // owner is told.
    t.DoTest([&] {
      ++called;
      EXPECT_FALSE(t.Testing()) << "state is written before the callback";
      EXPECT_EQ(t.bTestSuccess(), c.success);
    });
    // The newest completion belongs to this row, since earlier ones stay in the list. It runs at
    // once on this thread, so the count can be checked right after.
    resolver->pending.back()(c.addresses, c.addresses ? "" : "no such name");
    EXPECT_EQ(called, 1);
    EXPECT_EQ(t.bTestSuccess(), c.success);
  }
}

TEST_F(UrlTesterTest, EightSecondsOfFrameTimeThenALateAnswerIsIgnored) {
  tester.Init("host.test:1", "", false);
  tester.DoTest([&] { ++calls; });
  // Sixteen steps of 0.5 add up to 8.0 without rounding in a float, which puts the sum right on
  // the limit and the test still running.
  for (int i = 0; i < 16; ++i) Frame(0.5);  // exactly 8.0 s
  EXPECT_TRUE(tester.Testing());
  EXPECT_EQ(calls, 0);
  Frame(0.001);
  EXPECT_FALSE(tester.Testing());
  EXPECT_EQ(calls, 1);
  // The time limit has already ended this run, so a good address changes neither the count nor the
  // outcome.
  resolver->pending.back()(std::vector<std::string>{"10.0.0.1"}, "");
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(tester.bTestSuccess());
  Frame(9);  // not testing: nothing
  EXPECT_EQ(calls, 1);
}

TEST_F(UrlTesterTest, PausedClockStopsTheLimitAndAGoneTesterIgnoresItsLookup) {
  tester.Init("host.test:1", "", false);
  tester.DoTest([&] { ++calls; });
  Platform::Time::SetTimeScale(0);
  // With a time scale of 0 these 60 seconds add nothing to the sum.
  Frame(60);
  EXPECT_TRUE(tester.Testing()) << "scaled frame time: a paused game waits";
  Platform::Time::SetTimeScale(1);

  HostResolver::Done late;
  {
    HybridNetworkUrlTester gone;
    gone.Init("a.test:1", "", false);
    gone.DoTest([&] { ADD_FAILURE() << "a destroyed tester reports nothing"; });
    // Copies the completion so that it can be called after the tester's scope has closed. It holds
    // the tester's state weakly and then finds it gone.
    late = resolver->pending.back();
  }
  late(std::vector<std::string>{"10.0.0.1"}, "");
}

// The real resolver: literals and "localhost" resolve, a malformed literal
// does not; getent, which asks the same system resolver, agrees.
TEST(UrlTesterRealTest, ResolvesLiteralsAndLocalhost) {
  HostResolver::Install(nullptr);
  struct Case {
    const char* v4;
    const char* v6;
    const char* looked;
    bool success;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1:80", "", "127.0.0.1", true},
      {"", "::1:443", "::1", true},
      {"localhost:8080", "", "localhost", true},
      {"10.0.0.1:1", "fe80::1", "fe80:", false},
      {"", "::1", ":", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.v4) + " / " + c.v6);
    HybridNetworkUrlTester t;
    t.Init(c.v4, c.v6, false);
    // The completion comes from a pool thread, so the flag needs a mutex and a condition variable.
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    t.DoTest([&] {
      std::lock_guard<std::mutex> lock(m);
      done = true;
      // Notifying while the lock is held keeps the waiting thread from leaving the scope and
      // destroying the condition variable too early.
      cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(m);
    // The predicate also covers an answer that came before the wait began. TestUpdate is not
    // called here, so these 20 seconds of real time are the only limit.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return done; }));
    EXPECT_EQ(t.bTestSuccess(), c.success);
    // The cross-check runs only where the tool is installed; exit code 0 has to go with success.
    if (Testing::HaveTool("getent")) {
      EXPECT_EQ(Testing::RunCommand({"getent", "ahosts", c.looked}).rc == 0, c.success);
    }
  }
}

}  // namespace
}  // namespace SorvaHybrid
