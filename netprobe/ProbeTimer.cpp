/*
 * Runs one-shot callbacks in order of due time, on a background thread against the steady clock or
 * by hand against a counter the caller advances. Both timers keep a map keyed by due time and a
 * running number, so the first entry is the next to fire. An entry is moved out under the mutex
 * and called with it released, which lets a callback schedule again.
 */
#include "netprobe/ProbeTimer.h"

#include <chrono>
#include <condition_variable>
#include <thread>
#include <vector>

namespace SorvaHot::SSOTester {
namespace {

// One thread sleeping until the earliest due time. Destroyed at process exit:
// the destructor drops what is still pending and joins, so no callback runs
// into state that exit is tearing down.
class RealProbeTimer final : public ProbeTimer {
 public:
  RealProbeTimer() : _thread([this] { Loop(); }) {}
  ~RealProbeTimer() override {
    {
      std::lock_guard<std::mutex> lock(_m);
      _stop = true;
      _due.clear();
    }
    _cv.notify_all();
    _thread.join();
  }

  void Schedule(int64_t delayMs, std::function<void()> fire) override {
    const auto at = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs < 0 ? 0 : delayMs);
    {
      std::lock_guard<std::mutex> lock(_m);
      if (_stop) return;
      // The running number keeps callbacks due at the same instant apart; with the time alone as
      // key, emplace would drop the second.
      _due.emplace(std::make_pair(at, _seq++), std::move(fire));
    }
    _cv.notify_all();
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(_m);
    while (!_stop) {
      if (_due.empty()) {
        _cv.wait(lock);
        continue;
      }
      // A copy: the destructor may clear the map while this thread waits.
      const auto when = _due.begin()->first.first;
      // Waking before the due time can mean an earlier entry or a stop, so the loop starts over
      // and picks the first entry again.
      if (_cv.wait_until(lock, when) == std::cv_status::no_timeout) continue;
      auto first = _due.begin();
      if (first == _due.end() || first->first.first > std::chrono::steady_clock::now()) continue;
      auto fire = std::move(first->second);
      _due.erase(first);
      lock.unlock();
      fire();
      lock.lock();
    }
  }

  std::mutex _m;
  std::condition_variable _cv;
  bool _stop = false;
  uint64_t _seq = 0;
  std::map<std::pair<std::chrono::steady_clock::time_point, uint64_t>, std::function<void()>> _due;
  // Declared last, so the mutex, condition variable and map exist before Loop uses them.
  std::thread _thread;
};

std::mutex g_installMutex;
std::shared_ptr<ProbeTimer> g_installed;

std::shared_ptr<ProbeTimer> RealTimer() {
  static std::shared_ptr<ProbeTimer> real = std::make_shared<RealProbeTimer>();
  return real;
}

}  // namespace

std::shared_ptr<ProbeTimer> ProbeTimer::Current() {
  {
    std::lock_guard<std::mutex> lock(g_installMutex);
    if (g_installed) return g_installed;
  }
  return RealTimer();
}

void ProbeTimer::Install(std::shared_ptr<ProbeTimer> timer) {
  std::lock_guard<std::mutex> lock(g_installMutex);
  g_installed = std::move(timer);
}

void ManualProbeTimer::Schedule(int64_t delayMs, std::function<void()> fire) {
  std::lock_guard<std::mutex> lock(_m);
  _due.emplace(std::make_pair(_now + (delayMs < 0 ? 0 : delayMs), _seq++), std::move(fire));
}

void ManualProbeTimer::Advance(int64_t ms) {
  int64_t target;
  {
    std::lock_guard<std::mutex> lock(_m);
    target = _now + (ms < 0 ? 0 : ms);
  }
  for (;;) {
    std::function<void()> fire;
    {
      std::lock_guard<std::mutex> lock(_m);
      auto first = _due.begin();
      // From 0, Advance(100) runs a callback due at 30; if that schedules 50 more, the new entry
      // is due at 80 and still runs in this call, while one scheduled 90 ahead, due at 120, stays
      // pending.
      if (first == _due.end() || first->first.first > target) {
        _now = target;
        return;
      }
      _now = first->first.first;
      fire = std::move(first->second);
      _due.erase(first);
    }
    fire();
  }
}

int64_t ManualProbeTimer::Now() const {
  std::lock_guard<std::mutex> lock(_m);
  return _now;
}

size_t ManualProbeTimer::Pending() const {
  std::lock_guard<std::mutex> lock(_m);
  return _due.size();
}

}  // namespace SorvaHot::SSOTester
