#pragma once
// A probe routine on a thread of its own. ICMP probes wait in poll() for up to
// 10 s (an echo) or a whole trace; running them on the shared pool would stall
// the start-up's file work, so each gets its own short-lived thread. The
// routine owns what it captures; the handle only tells whether it has ended.
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

namespace SorvaHybrid {

class ProbeTask {
 public:
  ProbeTask() = default;
  // Starts <work>; throws std::system_error when no thread can be made.
  static ProbeTask Run(std::function<void()> work);
  bool Valid() const { return done_ != nullptr; }
  bool IsCompleted() const { return done_ && done_->load(std::memory_order_acquire); }

 private:
  std::shared_ptr<std::atomic<bool>> done_;
};

}  // namespace SorvaHybrid
