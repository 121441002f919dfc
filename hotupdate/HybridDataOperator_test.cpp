#include "hotupdate/HybridDataOperator.h"

#include <gtest/gtest.h>

#include "hotupdate/OperatorTestSupport.h"
#include "hotupdate/WaitUntilSuccess.h"
#include "platform/engine/Player.h"
#include "platform/engine/World.h"

using namespace SorvaHybrid;
using Platform::Routine;

namespace {
// An attempt whose behaviour the test scripts: how long it takes (seconds of
// real time on the manual clock) and what it declares.
class FakeOperator : public HybridDataOperator {
 public:
  enum class Outcome { None, Succeed, Fail };
  FakeOperator(int retry, float timeout, bool check, Outcome outcome = Outcome::None, double attemptSeconds = 0,
               int succeedOnAttempt = 0)
      : HybridDataOperator(retry, timeout, check),
        outcome(outcome),
        attemptSeconds(attemptSeconds),
        succeedOnAttempt(succeedOnAttempt) {}
  std::string LogTag() const override { return "FakeOperator"; }
  int attempts = 0;
  Outcome outcome;
  double attemptSeconds;
  int succeedOnAttempt;
  void ForceFail(const std::string& e) { Fail(e); }
  void ForceSucceed() { Succeed(); }

 protected:
  Routine OperationAction() override {
    ++attempts;
    if (attemptSeconds > 0) co_await Platform::WaitForSecondsRealtime(attemptSeconds);
    if (succeedOnAttempt && attempts == succeedOnAttempt) Succeed();
    if (outcome == Outcome::Succeed) Succeed();
    if (outcome == Outcome::Fail) Fail("scripted failure");
  }
};

struct OperatorTest : SorvaHybridTest::OperatorFixture {
  void RunToEnd(HybridDataOperator& op) { Run(op, 1.0); }
};
}  // namespace

TEST_F(OperatorTest, AttemptCountsAndTextsTable) {
  struct Case {
    const char* name;
    int retry;
    float timeout;
    bool check;
    double attemptSeconds;
    double startDelay;
    int expectedAttempts;
    const char* expectedError;
  };
  const Case cases[] = {
      {"three attempts, far deadline", 3, 1000, true, 0, 0, 3, "Operation failed, max retry reached :3"},
      {"retry 0, input check on", 0, 1000, true, 0, 0, 0, "CheckInput failed, maxRetryCount = 0, smaller than 1"},
      {"retry 0, input check off", 0, 1000, false, 0, 0, 1, "Operation failed, max retry reached :0"},
      {"started after the deadline", 3, 5, true, 0, 6, 0, "CheckInput failed, already timeout"},
      {"deadline passes between attempts", 5, 2.5, true, 1, 0, 3, "Operation failed, timeout"},
      {"last attempt ends past the deadline", 2, 1.5, true, 1, 0, 2, "Operation failed, max retry reached :2"},
  };
  for (const auto& c : cases) {
    FakeOperator op(c.retry, c.timeout, c.check, FakeOperator::Outcome::None, c.attemptSeconds);
    if (c.startDelay > 0) player.Step(c.startDelay);
    RunToEnd(op);
    EXPECT_EQ(op.attempts, c.expectedAttempts) << c.name;
    EXPECT_TRUE(op.Finish()) << c.name;
    EXPECT_FALSE(op.Success()) << c.name;
    EXPECT_EQ(op.Error().value_or("<none>"), c.expectedError) << c.name;
  }
}

TEST_F(OperatorTest, SuccessAfterTheDeadlineIsASuccessAndOutcomesNeverChange) {
  FakeOperator late(3, 0.5, false, FakeOperator::Outcome::Succeed, 2);
  RunToEnd(late);
  EXPECT_TRUE(late.Success());
  EXPECT_FALSE(late.Error());
  const float at = late.FinishTime();
  late.ForceFail("later");
  EXPECT_TRUE(late.Success());
  EXPECT_FALSE(late.Error());
  EXPECT_EQ(late.FinishTime(), at);

  FakeOperator failed(3, 10, false, FakeOperator::Outcome::Fail);
  RunToEnd(failed);
  failed.ForceSucceed();
  EXPECT_FALSE(failed.Success());
  EXPECT_EQ(failed.Error().value(), "scripted failure");
  EXPECT_EQ(failed.attempts, 1);
}

TEST_F(OperatorTest, DeadlineIsFixedAtConstruction) {
  player.Step(3);
  FakeOperator op(3, 10, false);
  EXPECT_FLOAT_EQ(op.Deadline(), 13.0f);
}

TEST(SafeDispose, SwallowsErrorsAndSkipsEmpty) {
  std::shared_ptr<int> none;
  bool ran = false;
  HybridDataOperator::SafeDispose(none, [&] { ran = true; });
  EXPECT_FALSE(ran);
  auto some = std::make_shared<int>(1);
  HybridDataOperator::SafeDispose(some, [] { throw std::runtime_error("pre"); });
  EXPECT_FALSE(some);
}

// ---- retry-cycle driver ----

namespace {
struct DriverRun {
  std::vector<std::pair<int, int>> factoryCalls;
  std::vector<std::string> hookErrors;
  int built = 0;
};
}  // namespace

TEST_F(OperatorTest, DriverGrowthTable) {
  struct Case {
    const char* name;
    int retry, timeout, rGrowth, tGrowth, workers;
    std::vector<std::pair<int, int>> firstTwoCycles;
  };
  const Case cases[] = {
      {"defaults", -1, -1, 0, 0, -1, {{3, 30}, {3, 30}, {3, 30}, {5, 40}, {5, 40}, {5, 40}}},
      {"custom", 10, 5, 1, 40, 1, {{10, 30}, {10, 30}, {10, 30}, {12, 70}, {12, 70}, {12, 70}}},
  };
  for (const auto& c : cases) {
    DriverRun run;
    int answers = 0;
    bool done = false;
    host->StartCoroutine([](DriverRun& run, int& answers, bool& done, Case c) -> Routine {
      co_await WaitUntilSuccess<FakeOperator>::Run(
          [&run](int r, int t) {
            run.factoryCalls.push_back({r, t});
            return std::make_shared<FakeOperator>(r, static_cast<float>(t), true);
          },
          nullptr,
          [&](const std::string& e, std::function<void(bool)> answer) {
            run.hookErrors.push_back(e);
            answer(++answers >= 2);  // keep trying once, then finish
          },
          c.retry, c.timeout, c.rGrowth, c.tGrowth, c.workers);
      done = true;
    }(run, answers, done, c));
    ASSERT_TRUE(player.StepUntil([&] { return done; }));
    EXPECT_EQ(run.factoryCalls, c.firstTwoCycles) << c.name;
    ASSERT_EQ(run.hookErrors.size(), 2u);
    EXPECT_EQ(run.hookErrors[0], "Operation failed, max retry reached :" + std::to_string(c.firstTwoCycles[0].first));
  }
}

TEST_F(OperatorTest, DriverStopsAtFirstAcceptedAndHandsRejectionsOn) {
  // Second operator passes: the third is never built, the hook never called.
  {
    int built = 0, hooks = 0;
    bool done = false;
    host->StartCoroutine([](int& built, int& hooks, bool& done) -> Routine {
      co_await WaitUntilSuccess<FakeOperator>::Run(
          [&](int r, int t) {
            ++built;
            return std::make_shared<FakeOperator>(
                r, static_cast<float>(t), true,
                built == 2 ? FakeOperator::Outcome::Succeed : FakeOperator::Outcome::None);
          },
          nullptr, [&](const std::string&, std::function<void(bool)>) { ++hooks; });
      done = true;
    }(built, hooks, done));
    ASSERT_TRUE(player.StepUntil([&] { return done; }));
    EXPECT_EQ(built, 2);
    EXPECT_EQ(hooks, 0);
  }
  // Success rejected by the check (and a check that throws): the hook sees
  // no error text; a factory that gives nothing also leads to an empty text.
  for (int variant = 0; variant < 3; ++variant) {
    std::vector<std::string> errors;
    bool done = false;
    host->StartCoroutine([](int variant, std::vector<std::string>& errors, bool& done) -> Routine {
      co_await WaitUntilSuccess<FakeOperator>::Run(
          [variant](int r, int t) -> std::shared_ptr<FakeOperator> {
            if (variant == 2) return nullptr;
            return std::make_shared<FakeOperator>(r, static_cast<float>(t), true, FakeOperator::Outcome::Succeed);
          },
          [variant](FakeOperator&) -> bool {
            if (variant == 1) throw std::runtime_error("check failed");
            return false;
          },
          [&](const std::string& e, std::function<void(bool)> answer) {
            errors.push_back(e);
            answer(true);
          });
      done = true;
    }(variant, errors, done));
    ASSERT_TRUE(player.StepUntil([&] { return done; }));
    EXPECT_EQ(errors, std::vector<std::string>{""}) << variant;
  }
}

TEST_F(OperatorTest, DriverWaitsFramesForALateAnswerAndRepeatsWithoutAHook) {
  std::function<void(bool)> pending;
  int built = 0;
  bool done = false;
  host->StartCoroutine([](std::function<void(bool)>& pending, int& built, bool& done) -> Routine {
    co_await WaitUntilSuccess<FakeOperator>::Run(
        [&](int r, int t) {
          ++built;
          return std::make_shared<FakeOperator>(r, static_cast<float>(t), true, FakeOperator::Outcome::None, 0,
                                                built == 4 ? 1 : 0);
        },
        nullptr, [&](const std::string&, std::function<void(bool)> answer) { pending = std::move(answer); });
    done = true;
  }(pending, built, done));
  for (int i = 0; i < 10; ++i) player.Step(0.1);
  EXPECT_EQ(built, 3);
  ASSERT_TRUE(pending);
  EXPECT_FALSE(done);
  pending(false);  // keep trying, frames later
  ASSERT_TRUE(player.StepUntil([&] { return done; }, 100, 0.1));
  EXPECT_EQ(built, 4);

  // No hook: failed cycles repeat 0.2 s apart, with growing counts.
  std::vector<std::pair<int, int>> calls;
  host->StartCoroutine([](std::vector<std::pair<int, int>>& calls) -> Routine {
    co_await WaitUntilSuccess<FakeOperator>::Run(
        [&](int r, int t) {
          calls.push_back({r, t});
          return std::make_shared<FakeOperator>(r, static_cast<float>(t), true, FakeOperator::Outcome::Fail);
        },
        nullptr, nullptr);
  }(calls));
  EXPECT_EQ(calls.size(), 3u);
  player.Step(0.1);
  EXPECT_EQ(calls.size(), 3u);
  player.Step(0.1);
  EXPECT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls.back(), (std::pair<int, int>{5, 40}));
  player.Step(0.2);
  EXPECT_EQ(calls.back(), (std::pair<int, int>{7, 50}));
}
