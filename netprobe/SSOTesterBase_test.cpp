#include "netprobe/SSOTesterBase.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <thread>

namespace SorvaHot::SSOTester {
namespace {

// A tester whose probe is finished by the test.
class FakeTester : public SSOTesterBase<FakeTester> {
 public:
  std::string TesterName() const override { return "Fake"; }

  static inline std::function<void(FakeTester&)> onStart;

  std::atomic<int> starts{0}, stops{0}, finishes{0};
  std::atomic<bool> parsed{false};
  uint64_t startedAttempt = 0;

  bool Complete(uint64_t attempt, TestStatus status, std::optional<std::string> result = std::nullopt) {
    return FinishAttempt(attempt, status, std::nullopt, std::move(result));
  }
  void FinishWithCost(TestStatus status, int64_t cost) {
    FinishTest(status, std::nullopt, std::nullopt);
    SetTickCost(cost);
  }
  using SSOTesterBase::GetUrl;

 protected:
  void DoStartTest() override {
    ++starts;
    startedAttempt = CurrentAttempt();
    if (onStart) onStart(*this);
  }
  void DoStopTest() override {
    ++stops;
    FinishTest(TestStatus::Timeout, "Time out", std::nullopt);
  }
  void OnReset() override { parsed = false; }
  void OnFinishing(const std::optional<std::string>& result) override { parsed = result.has_value(); }
  void OnFinish() override { ++finishes; }
};

class TesterSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    timer = std::make_shared<ManualProbeTimer>();
    ProbeTimer::Install(timer);
    FakeTester::onStart = nullptr;
  }
  void TearDown() override {
    FakeTester::Clear();
    FakeTester::onStart = nullptr;
    ProbeTimer::Install(nullptr);
  }
  static std::vector<std::string> Urls(size_t n) {
    std::vector<std::string> urls;
    for (size_t i = 0; i < n; ++i) urls.push_back("http://sso" + std::to_string(i) + ".test/");
    return urls;
  }
  std::shared_ptr<ManualProbeTimer> timer;
};

TEST_F(TesterSetTest, BeforeInitAndEmptySetAnswerNeutrally) {
  EXPECT_FALSE(FakeTester::AnyPassed());
  EXPECT_FALSE(FakeTester::HasNext());
  EXPECT_EQ(FakeTester::NextIndex(), -1);
  EXPECT_EQ(FakeTester::GetTester(0), nullptr);
  FakeTester::TestUrls();
  FakeTester::Clear();
  EXPECT_FALSE(FakeTester::Testing());
  EXPECT_EQ(timer->Pending(), 0u);

  FakeTester::Init({});
  FakeTester::TestUrls();
  EXPECT_FALSE(FakeTester::Testing());
  EXPECT_EQ(timer->Pending(), 0u) << "an empty set arms no watchdog";
  EXPECT_TRUE(FakeTester::AllFinished());
  EXPECT_FALSE(FakeTester::AnyPassed());
  EXPECT_FALSE(FakeTester::HasNext());
  EXPECT_EQ(FakeTester::NextIndex(), -1);
  EXPECT_EQ(FakeTester::NextSafeIndex(), -1);
  EXPECT_TRUE(FakeTester::PassedCollection().empty());
}

TEST_F(TesterSetTest, InitBuildsUrlsAndIndexes) {
  FakeTester::Init({"http://a.test:8080/sso/", "", "b/"});
  auto t0 = FakeTester::GetTester(0);
  ASSERT_NE(t0, nullptr);
  EXPECT_EQ(t0->Index(), 0);
  EXPECT_EQ(t0->Url(), "http://a.test:8080/sso/ssoGetIP");
  EXPECT_EQ(FakeTester::GetTester(1)->Url(), "ssoGetIP");
  EXPECT_EQ(FakeTester::GetTester(2)->Url(), "b/ssoGetIP");
  EXPECT_EQ(FakeTester::GetTester(3), nullptr);
  EXPECT_EQ(FakeTester::GetTester(-1), nullptr);
  EXPECT_EQ(FakeTester::GetUrl(2), "b/ssoGetIP");
  EXPECT_EQ(FakeTester::GetUrl(3), std::nullopt);
  EXPECT_EQ(t0->Status(), TestStatus::InvalidUrl);
  EXPECT_FALSE(t0->Finished());
  EXPECT_EQ(FakeTester().Index(), -1) << "a tester outside a set";
}

struct Outcome {
  TestStatus status;  // Pending: never finished
  int64_t cost;
};

struct IndexCase {
  const char* name;
  std::vector<Outcome> testers;
  std::string calls;  // S NextSafeIndex, N NextIndex, R ResetUsedFlags
  std::vector<int> expected;
};

TEST_F(TesterSetTest, IndexSequences) {
  const auto ok = TestStatus::Success, err = TestStatus::Error, pend = TestStatus::Pending;
  const std::vector<IndexCase> cases = {
      {"fastest first then rotate", {{ok, 30}, {err, 1}, {ok, 10}, {ok, 10}}, "SSSSSS", {2, 3, 0, 2, 3, 0}},
      {"NextIndex runs dry", {{ok, 30}, {err, 1}, {ok, 10}, {ok, 10}}, "SSSN", {2, 3, 0, -1}},
      {"nothing passed round robin", {{err, 1}, {TestStatus::Timeout, 1}, {pend, 0}}, "SSSSS", {0, 1, 2, 0, 1}},
      {"single passed repeats", {{err, 1}, {ok, 5}, {TestStatus::InvalidUrl, 0}}, "SSS", {1, 1, 1}},
      {"equal cost keeps lowest", {{ok, 10}, {ok, 10}}, "NNN", {0, 1, -1}},
      {"reset flags hands out again", {{ok, 10}, {ok, 20}}, "NNRN", {0, 1, 0}},
      {"NextIndex then safe", {{ok, 20}, {ok, 10}, {err, 1}}, "NSS", {1, 0, 1}},
      {"unfinished never passes", {{pend, 0}, {ok, 99}}, "NN", {1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTester::Clear();
    FakeTester::Init(Urls(c.testers.size()));
    FakeTester::TestUrls();
    for (size_t i = 0; i < c.testers.size(); ++i)
      if (c.testers[i].status != TestStatus::Pending) FakeTester::GetTester(i)->FinishWithCost(c.testers[i].status, c.testers[i].cost);
    std::vector<int> got;
    for (char call : c.calls) {
      if (call == 'S') got.push_back(FakeTester::NextSafeIndex());
      if (call == 'N') got.push_back(FakeTester::NextIndex());
      if (call == 'R') FakeTester::ResetUsedFlags();
    }
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(TesterSetTest, QueriesFollowTheTesters) {
  FakeTester::Init(Urls(3));
  FakeTester::TestUrls();
  EXPECT_FALSE(FakeTester::AllFinished());
  EXPECT_TRUE(FakeTester::HasNext()) << "true while testing";
  FakeTester::GetTester(2)->FinishWithCost(TestStatus::Success, 5);
  FakeTester::GetTester(0)->FinishWithCost(TestStatus::Success, 7);
  FakeTester::GetTester(1)->FinishWithCost(TestStatus::Error, 1);
  EXPECT_TRUE(FakeTester::AllFinished());
  EXPECT_TRUE(FakeTester::AnyPassed());
  EXPECT_EQ(FakeTester::PassedCollection(), (std::vector<int>{0, 2}));
  EXPECT_TRUE(FakeTester::AnyPassedNotUsed());
  EXPECT_EQ(FakeTester::NextIndex(), 2);
  EXPECT_EQ(FakeTester::NextIndex(), 0);
  EXPECT_FALSE(FakeTester::AnyPassedNotUsed());
  EXPECT_TRUE(FakeTester::AnyNotUsed());
  EXPECT_TRUE(FakeTester::HasNext()) << "still testing until the watchdog";
  timer->Advance(90000);
  EXPECT_FALSE(FakeTester::HasNext());
}

TEST_F(TesterSetTest, WatchdogStopsTheRunAfterNinetySeconds) {
  FakeTester::Init(Urls(3));
  FakeTester::TestUrls();
  ASSERT_TRUE(FakeTester::Testing());
  ASSERT_EQ(timer->Pending(), 1u);
  auto t0 = FakeTester::GetTester(0), t1 = FakeTester::GetTester(1);
  EXPECT_EQ(t0->Status(), TestStatus::Pending);
  EXPECT_GT(t0->TickStart(), 621355968000000000LL);
  t1->FinishWithCost(TestStatus::Success, 3);

  FakeTester::TestUrls();  // within the run: nothing
  EXPECT_EQ(t0->starts.load(), 1);
  EXPECT_EQ(timer->Pending(), 1u);

  timer->Advance(89999);
  EXPECT_TRUE(FakeTester::Testing());
  timer->Advance(1);
  EXPECT_FALSE(FakeTester::Testing());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(FakeTester::GetTester(i)->stops.load(), 1) << "every tester is stopped";
  EXPECT_EQ(t0->Status(), TestStatus::Timeout);
  EXPECT_EQ(t0->Error(), "Time out");
  EXPECT_EQ(t1->Status(), TestStatus::Success) << "a finished tester keeps its result";
  EXPECT_EQ(t1->finishes.load(), 1);
  EXPECT_EQ(FakeTester::PassedCollection(), std::vector<int>{1});
}

TEST_F(TesterSetTest, ClearedRunsWatchdogCannotStopTheNextRun) {
  FakeTester::Init(Urls(2));
  FakeTester::TestUrls();
  timer->Advance(50000);
  FakeTester::Clear();
  EXPECT_FALSE(FakeTester::Testing());
  EXPECT_EQ(FakeTester::GetTester(0), nullptr);
  FakeTester::Init(Urls(2));
  FakeTester::TestUrls();
  ASSERT_TRUE(FakeTester::Testing());
  timer->Advance(40000);  // the cleared run's watchdog fires here
  EXPECT_TRUE(FakeTester::Testing());
  EXPECT_EQ(FakeTester::GetTester(0)->Status(), TestStatus::Pending);
  timer->Advance(50000);
  EXPECT_FALSE(FakeTester::Testing());
  EXPECT_EQ(FakeTester::GetTester(0)->Status(), TestStatus::Timeout);
}

TEST_F(TesterSetTest, InitDuringARunLeavesNewTestersToTheWatchdog) {
  FakeTester::Init(Urls(2));
  FakeTester::TestUrls();
  auto old = FakeTester::GetTester(0);
  FakeTester::Init(Urls(3));
  FakeTester::TestUrls();  // the run is still in progress
  auto fresh = FakeTester::GetTester(2);
  EXPECT_EQ(fresh->starts.load(), 0);
  EXPECT_EQ(fresh->Status(), TestStatus::InvalidUrl);
  timer->Advance(90000);
  EXPECT_EQ(fresh->Status(), TestStatus::Timeout);
  EXPECT_TRUE(fresh->Finished());
  EXPECT_EQ(old->stops.load(), 0) << "the replaced set is not touched";
  EXPECT_TRUE(old->Complete(old->startedAttempt, TestStatus::Success, "late")) << "its probe may still complete";
}

TEST_F(TesterSetTest, StartFailuresAndSynchronousFinishes) {
  FakeTester::onStart = [](FakeTester& t) {
    if (t.Index() == 1) throw std::runtime_error("socket refused");
    if (t.Index() == 2) t.Complete(t.startedAttempt, TestStatus::Error, "sync");
  };
  FakeTester::Init({"http://a.test/", "http://b.test/", "http://c.test/", ""});
  FakeTester::TestUrls();
  auto t1 = FakeTester::GetTester(1), t2 = FakeTester::GetTester(2), t3 = FakeTester::GetTester(3);
  EXPECT_EQ(t1->Status(), TestStatus::Error);
  EXPECT_EQ(t1->Error(), "Exception: std::runtime_error: socket refused");
  EXPECT_EQ(t2->Status(), TestStatus::Error) << "a synchronous finish is kept, never Pending";
  EXPECT_TRUE(t2->Finished());
  EXPECT_EQ(t2->Result(), "sync");
  EXPECT_EQ(t3->Url(), "ssoGetIP") << "an empty base URL still gives the action";
  EXPECT_EQ(FakeTester::GetTester(0)->Status(), TestStatus::Pending);
}

TEST_F(TesterSetTest, FirstCompletionWinsAndOldAttemptsAreIgnored) {
  FakeTester::Init(Urls(1));
  FakeTester::TestUrls();
  auto t = FakeTester::GetTester(0);
  const uint64_t first = t->startedAttempt;
  timer->Advance(90000);  // stopped: Timeout
  EXPECT_FALSE(t->Complete(first, TestStatus::Success, "late reply"));
  EXPECT_EQ(t->Status(), TestStatus::Timeout);
  EXPECT_EQ(t->Error(), "Time out");
  EXPECT_EQ(t->Result(), std::nullopt);
  EXPECT_EQ(t->finishes.load(), 1);

  FakeTester::TestUrls();  // a second run: a new attempt
  EXPECT_NE(t->startedAttempt, first);
  EXPECT_FALSE(t->Complete(first, TestStatus::Success, "from the previous run"));
  EXPECT_FALSE(t->Finished());
  EXPECT_TRUE(t->Complete(t->startedAttempt, TestStatus::Success, "body"));
  EXPECT_TRUE(t->parsed.load());
  EXPECT_EQ(t->finishes.load(), 2);
}

TEST(GetHostTest, Table) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://sso.example.test:8080/api/ssoGetIP", "sso.example.test"},
      {"https://10.0.0.1/ssoGetIP", "10.0.0.1"},
      {"http://host.test", "host.test"},
      {"host.test/ssoGetIP", "host.test"},
      {"plainhost", "plainhost"},
      {"a://b://c/d", "b"},
      {"", ""},
  };
  for (auto& [url, host] : cases) EXPECT_EQ(SSOTesterRecord::GetHost(url), host) << url;
}

// Completions from pool threads race Clear, Init, new runs and the watchdog;
// run under ThreadSanitizer. Whoever sees a tester finished with Success also
// sees its parsed result.
TEST_F(TesterSetTest, ClearRacesCompletions) {
  struct InFlight {
    std::weak_ptr<FakeTester> tester;
    uint64_t attempt;
  };
  std::mutex qm;
  std::deque<InFlight> queue;
  std::atomic<bool> done{false};
  FakeTester::onStart = [&](FakeTester& t) {
    std::lock_guard<std::mutex> lock(qm);
    queue.push_back({FakeTester::GetTester(t.Index()), t.startedAttempt});
  };
  std::vector<std::thread> completers;
  for (int w = 0; w < 4; ++w) {
    completers.emplace_back([&] {
      while (!done.load()) {
        std::optional<InFlight> job;
        {
          std::lock_guard<std::mutex> lock(qm);
          if (!queue.empty()) {
            job = queue.front();
            queue.pop_front();
          }
        }
        if (!job) {
          std::this_thread::yield();
          continue;
        }
        // Hold the tester while the "probe" completes, as a real request does.
        if (auto t = job->tester.lock()) t->Complete(job->attempt, TestStatus::Success, "{}");
      }
    });
  }
  std::thread watchdog([&] {
    while (!done.load()) {
      timer->Advance(30000);
      std::this_thread::yield();
    }
  });
  for (int round = 0; round < 300; ++round) {
    FakeTester::Init(Urls(4));
    FakeTester::TestUrls();
    for (int i = 0; i < 4; ++i) {
      auto t = FakeTester::GetTester(i);
      if (t && t->Finished() && t->Status() == TestStatus::Success) {
        EXPECT_TRUE(t->parsed.load());
      }
    }
    FakeTester::PassedCollection();
    FakeTester::NextSafeIndex();
    if (round % 3 == 0) FakeTester::Clear();
  }
  done = true;
  for (auto& c : completers) c.join();
  watchdog.join();
  FakeTester::onStart = nullptr;
}

}  // namespace
}  // namespace SorvaHot::SSOTester
