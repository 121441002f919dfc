#include "platform/engine/ThreadPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <thread>
#include <vector>

namespace Platform {
namespace {
// Workers are detached and the pool is never destroyed: tasks may still run
// while static destructors run at exit, and they only touch what they own.
struct Pool {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::deque<std::function<void()>> jobs;
  unsigned busy = 0;
  unsigned size;
  Pool() {
    size = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
    for (unsigned i = 0; i < size; ++i) std::thread([this] { Loop(); }).detach();
  }
  void Loop() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return !jobs.empty(); });
        job = std::move(jobs.front());
        jobs.pop_front();
        ++busy;
      }
      job();
      {
        std::lock_guard lock(mutex);
        --busy;
        if (busy == 0 && jobs.empty()) idle.notify_all();
      }
    }
  }
};
Pool& GetPool() {
  static Pool* pool = new Pool();
  return *pool;
}
}  // namespace

unsigned ThreadPool::Size() { return GetPool().size; }

void ThreadPool::Enqueue(std::function<void()> job) {
  Pool& p = GetPool();
  {
    std::lock_guard lock(p.mutex);
    p.jobs.push_back(std::move(job));
  }
  p.wake.notify_one();
}

void ThreadPool::WaitIdle() {
  Pool& p = GetPool();
  std::unique_lock lock(p.mutex);
  p.idle.wait(lock, [&] { return p.busy == 0 && p.jobs.empty(); });
}

}  // namespace Platform
