#pragma once
// The main-thread queue: work posted from any thread runs on the main thread
// when the player drains the queue, once per frame.
#include <functional>

namespace Platform {

class MainThread {
 public:
  // Safe from any thread. Work posted during a drain runs in the next drain.
  static void Post(std::function<void()> work);
  // Runs everything posted before the call. Main thread only.
  static void Drain();
  // The thread that first drained (or called MarkCurrent) is the main thread.
  static void MarkCurrent();
  static bool IsMainThread();
  static size_t Pending();
};

}  // namespace Platform
