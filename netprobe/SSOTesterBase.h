#pragma once
// SSO tester sets: every SSO base URL probed at once, one process-wide set per
// concrete tester type, each probe run bounded by a 90 s pass watchdog.
//
// A concrete type T derives from SSOTesterBase<T> and supplies DoStartTest,
// DoStopTest and TesterName. Sets are driven from the main thread; testers are
// finished from any thread, and the first completion of an attempt wins.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "netprobe/ProbeTimer.h"

namespace SorvaHot::SSOTester {

enum class TestStatus : int32_t {
  InvalidUrl = 0,
  Pending = 1,
  Timeout = 2,
  Success = 3,
  Error = 4,
};

const char* TestStatusName(TestStatus status);

// Current UTC time in 100 ns ticks counted from 1 January of year 1.
int64_t UtcTicksNow();

// "<type>: <message>" of a caught exception, for failure texts.
std::string DescribeException(std::exception_ptr error);

// The record and finishing rules shared by every tester type; the set itself
// lives in SSOTesterBase<T>.
class SSOTesterRecord : public std::enable_shared_from_this<SSOTesterRecord> {
 public:
  SSOTesterRecord(const SSOTesterRecord&) = delete;
  SSOTesterRecord& operator=(const SSOTesterRecord&) = delete;
  virtual ~SSOTesterRecord() = default;

  int32_t Index() const { return _index; }
  const std::string& Url() const { return _url; }
  TestStatus Status() const { return _status.load(std::memory_order_acquire); }
  int64_t TickStart() const { return _tickStart.load(std::memory_order_acquire); }
  int64_t TickCost() const { return _tickCost.load(std::memory_order_acquire); }
  std::optional<std::string> Error() const;
  std::optional<std::string> Result() const;
  bool Finished() const { return _finished.load(std::memory_order_acquire); }
  bool Used() const { return _used.load(std::memory_order_acquire); }

  virtual bool Passed() const { return Finished() && Status() == TestStatus::Success; }
  virtual std::string TesterName() const = 0;

  // The host part of a URL: after the first "://", before the first ':' and
  // then before the first '/'.
  static std::string GetHost(const std::string& url);

 protected:
  SSOTesterRecord() = default;

  virtual void DoStartTest() = 0;
  virtual void DoStopTest() = 0;
  virtual void OnReset() {}
  // Runs once per attempt on the finishing thread, after Finished is visible.
  virtual void OnFinish() {}
  // Runs once per attempt on the finishing thread while the final fields are
  // written and before Finished is published: whatever Passed reads (a parsed
  // reply) belongs here, so no thread sees a finished tester without it.
  virtual void OnFinishing(const std::optional<std::string>& result) { (void)result; }

  // Finishes the current attempt. False when it was already finished.
  bool FinishTest(TestStatus status, std::optional<std::string> error, std::optional<std::string> result);
  // Finishes <attempt> only if it is still the current one: completions of
  // stopped or replaced attempts change nothing.
  // <cost> replaces the measured TickCost before Finished is published.
  bool FinishAttempt(uint64_t attempt, TestStatus status, std::optional<std::string> error,
                     std::optional<std::string> result, std::optional<int64_t> cost = std::nullopt);
  // The attempt that DoStartTest is starting; capture it for completions.
  uint64_t CurrentAttempt() const { return _attempt.load(std::memory_order_acquire); }
  void SetTickCost(int64_t ticks) { _tickCost.store(ticks, std::memory_order_release); }

 private:
  template <class>
  friend class SSOTesterBase;

  void DoInit(int32_t index, std::string url);
  void Reset();
  void StartTest();
  void MarkUsed(bool used) { _used.store(used, std::memory_order_release); }

  int32_t _index = -1;
  std::string _url;
  std::atomic<TestStatus> _status{TestStatus::InvalidUrl};
  std::atomic<int64_t> _tickStart{0};
  std::atomic<int64_t> _tickCost{0};
  std::atomic<bool> _finished{false};
  std::atomic<bool> _used{false};
  std::atomic<uint64_t> _attempt{0};

  mutable std::mutex _m;  // the finish claim and the texts
  bool _claimed = false;
  std::optional<std::string> _error;
  std::optional<std::string> _result;
  std::chrono::steady_clock::time_point _startMono{};
};

template <class T>
class SSOTesterBase : public SSOTesterRecord {
 public:
  static constexpr int64_t _WATCHDOG_MS = 90000;

  // Builds a new set, one tester per URL. A probe run in progress goes on; its
  // watchdog stops whatever set is current when it fires.
  static void Init(const std::vector<std::string>& urls) {
    State& s = S();
    std::vector<std::shared_ptr<T>> testers;
    testers.reserve(urls.size());
    for (size_t i = 0; i < urls.size(); ++i) {
      auto t = std::make_shared<T>();
      t->DoInit(static_cast<int32_t>(i), urls[i] + "ssoGetIP");
      testers.push_back(std::move(t));
    }
    std::lock_guard<std::mutex> lock(s.setMutex);
    s.urls = urls;
    s.testers = std::move(testers);
    s.hasSet = true;
  }

  // Starts a probe run unless one is in progress or the set is empty.
  static void TestUrls() {
    State& s = S();
    std::lock_guard<std::mutex> run(s.runMutex);
    if (s.testing.load()) return;
    auto testers = Snapshot();
    if (testers.empty()) return;
    for (auto& t : testers) {
      t->Reset();
      t->StartTest();
    }
    const uint64_t runId = ++s.run;
    ProbeTimer::Current()->Schedule(_WATCHDOG_MS, [runId] { StopTest(runId); });
    s.testing.store(true);
  }

  // Ends the probe run in progress and drops the set.
  static void Clear() {
    State& s = S();
    if (Snapshot().empty()) return;
    StopTest(0);
    std::lock_guard<std::mutex> lock(s.setMutex);
    s.testers.clear();
    s.hasSet = false;
  }

  static bool Testing() { return S().testing.load(); }

  static std::shared_ptr<T> GetTester(int index) {
    auto testers = Snapshot();
    if (index < 0 || static_cast<size_t>(index) >= testers.size()) return nullptr;
    return testers[index];
  }

  static bool HasNext() {
    auto testers = Snapshot();
    if (testers.empty()) return false;
    if (Testing()) return true;
    return std::any_of(testers.begin(), testers.end(), [](auto& t) { return t->Passed() && !t->Used(); });
  }

  // The fastest passed index not yet used, marked used; -1 if none.
  static int NextIndex() { return PickFastest(Snapshot()); }

  // The index to use next: fastest passed unused first; once every passed one
  // is used the rotation starts over; with nothing passed 0, 1, 2, ... again.
  static int NextSafeIndex() {
    auto testers = Snapshot();
    bool anyPassed = false, anyNotUsed = false, anyPassedNotUsed = false;
    for (auto& t : testers) {
      const bool passed = t->Passed(), used = t->Used();
      anyPassed |= passed;
      anyNotUsed |= !used;
      anyPassedNotUsed |= passed && !used;
    }
    if (anyPassedNotUsed) return PickFastest(testers);
    if (anyPassed) {
      for (auto& t : testers) t->MarkUsed(false);
      return PickFastest(testers);
    }
    if (!anyNotUsed)
      for (auto& t : testers) t->MarkUsed(false);
    for (auto& t : testers) {
      if (!t->Used()) {
        t->MarkUsed(true);
        return t->Index();
      }
    }
    return -1;
  }

  static void ResetUsedFlags() {
    for (auto& t : Snapshot()) t->MarkUsed(false);
  }

  static bool AllFinished() {
    auto testers = Snapshot();
    return std::all_of(testers.begin(), testers.end(), [](auto& t) { return t->Finished(); });
  }
  static bool AnyPassed() {
    auto testers = Snapshot();
    return std::any_of(testers.begin(), testers.end(), [](auto& t) { return t->Passed(); });
  }
  static bool AnyNotUsed() {
    auto testers = Snapshot();
    return std::any_of(testers.begin(), testers.end(), [](auto& t) { return !t->Used(); });
  }
  static bool AnyPassedNotUsed() {
    auto testers = Snapshot();
    return std::any_of(testers.begin(), testers.end(), [](auto& t) { return t->Passed() && !t->Used(); });
  }
  static std::vector<int> PassedCollection() {
    std::vector<int> out;
    for (auto& t : Snapshot())
      if (t->Passed()) out.push_back(t->Index());
    return out;
  }

 protected:
  // The base URL at <index> followed by "ssoGetIP"; none out of range.
  static std::optional<std::string> GetUrl(int index) {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.setMutex);
    if (index < 0 || static_cast<size_t>(index) >= s.urls.size()) return std::nullopt;
    return s.urls[index] + "ssoGetIP";
  }

 private:
  struct State {
    std::mutex runMutex;  // one probe run starts or stops at a time
    std::mutex setMutex;  // the set's arrays
    std::vector<std::string> urls;
    std::vector<std::shared_ptr<T>> testers;
    bool hasSet = false;
    std::atomic<bool> testing{false};
    uint64_t run = 0;  // id of the latest probe run, under runMutex
  };

  // Never destroyed: a watchdog or a completion that outlives main() still
  // finds the set's state in place.
  static State& S() {
    static State* state = new State;
    return *state;
  }

  // Testers stay alive in the copy while a stop or a query walks them, even if
  // Init or Clear replaces the set meanwhile.
  static std::vector<std::shared_ptr<T>> Snapshot() {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.setMutex);
    return s.testers;
  }

  static int PickFastest(const std::vector<std::shared_ptr<T>>& testers) {
    int best = -1;
    int64_t bestCost = INT64_MAX;
    std::shared_ptr<T> chosen;
    for (auto& t : testers) {
      if (t->Passed() && !t->Used() && t->TickCost() < bestCost) {
        best = t->Index();
        bestCost = t->TickCost();
        chosen = t;
      }
    }
    if (chosen) chosen->MarkUsed(true);
    return best;
  }

  // Ends probe run <runId> (0: whichever is in progress). A watchdog of a run
  // that already ended does nothing.
  static void StopTest(uint64_t runId) {
    State& s = S();
    std::lock_guard<std::mutex> run(s.runMutex);
    if (!s.testing.load()) return;
    if (runId != 0 && runId != s.run) return;
    for (auto& t : Snapshot()) {
      try {
        static_cast<SSOTesterRecord&>(*t).DoStopTest();
      } catch (...) {
        // A failing stop must not keep the probe run alive.
      }
    }
    s.testing.store(false);
  }
};

}  // namespace SorvaHot::SSOTester
