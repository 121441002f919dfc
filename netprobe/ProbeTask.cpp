#include "netprobe/ProbeTask.h"

#include <thread>

namespace SorvaHybrid {

ProbeTask ProbeTask::Run(std::function<void()> work) {
  ProbeTask task;
  task.done_ = std::make_shared<std::atomic<bool>>(false);
  std::thread([done = task.done_, w = std::move(work)]() mutable {
    try {
      w();
    } catch (...) {
      // The routine reports its own failures; nothing may escape a thread.
    }
    w = nullptr;  // release what the routine held before reporting the end
    done->store(true, std::memory_order_release);
  }).detach();
  return task;
}

}  // namespace SorvaHybrid
