#pragma once
// One-shot timers for the pass watchdog of the tester sets. The real timer runs
// its callbacks on a thread of its own, never on the main thread. Tests install
// a ManualProbeTimer and fire the 90 s watchdog by hand.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace SorvaHot::SSOTester {

class ProbeTimer {
 public:
  virtual ~ProbeTimer() = default;
  // Calls <fire> once, <delayMs> from now. It cannot be cancelled: whoever
  // arms it makes <fire> check whether it still has anything to do.
  virtual void Schedule(int64_t delayMs, std::function<void()> fire) = 0;

  // The timer that new probe runs arm; the real one unless a test installed
  // another. Passing nullptr goes back to the real one.
  static std::shared_ptr<ProbeTimer> Current();
  static void Install(std::shared_ptr<ProbeTimer> timer);
};

// Time moves only by Advance; due callbacks run on the caller's thread, in due
// order (equal due times in arming order).
class ManualProbeTimer final : public ProbeTimer {
 public:
  void Schedule(int64_t delayMs, std::function<void()> fire) override;
  // Moves the clock by <ms> and runs every callback that has come due.
  void Advance(int64_t ms);
  int64_t Now() const;
  size_t Pending() const;

 private:
  mutable std::mutex _m;
  int64_t _now = 0;
  uint64_t _seq = 0;
  std::map<std::pair<int64_t, uint64_t>, std::function<void()>> _due;
};

}  // namespace SorvaHot::SSOTester
