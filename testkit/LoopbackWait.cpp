/*
 * Two polling waits for tests: one runs queued main-thread work on the calling thread between
 * looks, the other only sleeps while other threads make progress.
 */
#include "testkit/LoopbackWait.h"

#include <chrono>
#include <thread>

#include "platform/engine/MainThread.h"

namespace Testkit {

bool PumpMainThreadUntil(const std::function<bool()>& done, double maxSeconds) {
  Platform::MainThread::MarkCurrent();
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
  for (;;) {
    Platform::MainThread::Drain();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool WallUntil(const std::function<bool()>& done, double maxSeconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
  while (!done()) {
    // The last look after the deadline lets a condition that came true during the final sleep
    // still count.
    if (std::chrono::steady_clock::now() > end) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace Testkit
