/*
 * Carries a tester through its attempts: Reset opens a new one, StartTest stamps the start and
 * launches the work, and the first finish call to claim the attempt records its outcome. One mutex
 * guards the claim, the attempt number and the texts, so late or repeated completions change
 * nothing. Helpers supply status names, tick times, exception texts and host names.
 */
#include "netprobe/SSOTesterBase.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace SorvaHot::SSOTester {

const char* TestStatusName(TestStatus status) {
  switch (status) {
    case TestStatus::InvalidUrl: return "InvalidUrl";
    case TestStatus::Pending: return "Pending";
    case TestStatus::Timeout: return "Timeout";
    case TestStatus::Success: return "Success";
    case TestStatus::Error: return "Error";
  }
  return "Unknown";
}

int64_t UtcTicksNow() {
  // 621355968000000000 ticks lie between 1 January 1 and the Unix epoch.
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // Nanoseconds divided by 100 give 100 ns ticks, so one second after the Unix epoch reads
  // 621355968010000000.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100 + 621355968000000000LL;
}

std::string DescribeException(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
    return "unknown error";
  } catch (const std::exception& e) {
    int rc = 0;
    // The demangled name is allocated with malloc, hence the copy into text before free; if
    // demangling fails, the raw type name is used.
    char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &rc);
    std::string text = (rc == 0 && name) ? name : typeid(e).name();
    std::free(name);
    return text + ": " + e.what();
  } catch (...) {
    return "unknown error";
  }
}

std::optional<std::string> SSOTesterRecord::Error() const {
  std::lock_guard<std::mutex> lock(_m);
  return _error;
}

std::optional<std::string> SSOTesterRecord::Result() const {
  std::lock_guard<std::mutex> lock(_m);
  return _result;
}

std::string SSOTesterRecord::GetHost(const std::string& url) {
  std::string rest = url;
  if (auto p = rest.find("://"); p != std::string::npos) rest = rest.substr(p + 3);
  // The scheme has to be gone by now, or this would cut at its colon. host:81/a becomes host here;
  // host/a is cut at the slash below.
  if (auto p = rest.find(':'); p != std::string::npos) rest = rest.substr(0, p);
  if (auto p = rest.find('/'); p != std::string::npos) rest = rest.substr(0, p);
  return rest;
}

void SSOTesterRecord::DoInit(int32_t index, std::string url) {
  _index = index;
  _url = std::move(url);
}

void SSOTesterRecord::Reset() {
  {
    std::lock_guard<std::mutex> lock(_m);
    // A new attempt: completions still in flight for the old one lose.
    _attempt.fetch_add(1, std::memory_order_acq_rel);
    _claimed = false;
    _error.reset();
    _result.reset();
    _status.store(TestStatus::InvalidUrl);
    _tickStart.store(0);
    _tickCost.store(0);
    _startMono = {};
    _finished.store(false, std::memory_order_release);
    _used.store(false);
  }
  OnReset();
}

void SSOTesterRecord::StartTest() {
  if (_url.empty()) {
    FinishTest(TestStatus::InvalidUrl, "Invalid url", std::nullopt);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(_m);
    _status.store(TestStatus::Pending);
    _tickStart.store(UtcTicksNow());
    // Set before DoStartTest, because the work may finish on another thread at once and its cost
    // is counted from here.
    _startMono = std::chrono::steady_clock::now();
  }
  try {
    DoStartTest();
  } catch (...) {
    // Does nothing if the attempt was already finished before the throw.
    FinishTest(TestStatus::Error, "Exception: " + DescribeException(std::current_exception()), std::nullopt);
  }
}

bool SSOTesterRecord::FinishTest(TestStatus status, std::optional<std::string> error,
                                 std::optional<std::string> result) {
  // Takes whichever attempt is current at the time of the call; a completion that may arrive late
  // should pass its own saved number to FinishAttempt.
  return FinishAttempt(CurrentAttempt(), status, std::move(error), std::move(result));
}

bool SSOTesterRecord::FinishAttempt(uint64_t attempt, TestStatus status, std::optional<std::string> error,
                                    std::optional<std::string> result, std::optional<int64_t> cost) {
  {
    std::lock_guard<std::mutex> lock(_m);
    if (_claimed || attempt != _attempt.load(std::memory_order_acquire)) return false;
    _claimed = true;
    // The cost is measured on the monotonic clock, in the same 100 ns ticks.
    const auto elapsed = std::chrono::steady_clock::now() - _startMono;
    // Without a start time, as with an empty url after Reset, the cost is 0; 25 ms gives 250000
    // ticks.
    const int64_t measured = _startMono == std::chrono::steady_clock::time_point{}
                                 ? 0
                                 : std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 100;
    _tickCost.store(cost.value_or(measured));
    _status.store(status);
    _error = std::move(error);
    _result = std::move(result);
    // Runs with the mutex held, so an override must not call Error or Result, which lock it again.
    OnFinishing(_result);
    _finished.store(true, std::memory_order_release);
  }
  OnFinish();
  return true;
}

}  // namespace SorvaHot::SSOTester
