/*
 * Threads append work under a mutex, and Drain takes the whole queue and runs it in posting order,
 * logging each std::exception and carrying on.
 */
#include "platform/engine/MainThread.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/engine/Console.h"

namespace Platform {
namespace {
std::mutex g_mutex;
std::vector<std::function<void()>> g_queue;
std::thread::id g_main = std::this_thread::get_id();
}  // namespace

void MainThread::Post(std::function<void()> work) {
  std::lock_guard lock(g_mutex);
  g_queue.push_back(std::move(work));
}

void MainThread::Drain() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(g_mutex);
    // The lock is released before the work runs, so work may itself call Post or Pending without
    // deadlock.
    batch.swap(g_queue);
  }
  for (auto& w : batch) {
    try {
      w();
    } catch (const std::exception& e) {
      Console::Error(std::string("main-thread work failed: ") + e.what());
    }
  }
}

void MainThread::MarkCurrent() { g_main = std::this_thread::get_id(); }
bool MainThread::IsMainThread() { return std::this_thread::get_id() == g_main; }
size_t MainThread::Pending() {
  std::lock_guard lock(g_mutex);
  return g_queue.size();
}

}  // namespace Platform
