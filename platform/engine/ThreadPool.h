#pragma once
// The process thread pool for file, cipher and patch work. Run() returns a
// Task that routines poll once per frame (co_await task). The work owns what
// it captures: capture shared buffers by value, so an attempt that the main
// thread gave up on never frees what the task still uses.
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

namespace Platform {

namespace detail {
struct TaskStateBase {
  std::atomic<bool> done{false};
  std::exception_ptr error;
  virtual ~TaskStateBase() = default;
};
template <class T>
struct TaskState : TaskStateBase {
  std::optional<T> value;
};
template <>
struct TaskState<void> : TaskStateBase {};
}  // namespace detail

// A handle to pool work. Copyable; all copies see the same result.
template <class T = void>
class Task {
 public:
  Task() = default;
  explicit Task(std::shared_ptr<detail::TaskState<T>> s) : state_(std::move(s)) {}
  bool Valid() const { return state_ != nullptr; }
  bool IsCompleted() const { return state_ && state_->done.load(std::memory_order_acquire); }
  bool IsFaulted() const { return IsCompleted() && state_->error != nullptr; }
  std::exception_ptr Exception() const { return IsCompleted() ? state_->error : nullptr; }
  // The result once completed without error; reading it earlier is a bug.
  template <class U = T, std::enable_if_t<!std::is_void_v<U>, int> = 0>
  U& Result() const { return *state_->value; }

 private:
  std::shared_ptr<detail::TaskState<T>> state_;
};

class ThreadPool {
 public:
  // Number of worker threads (at least 2). Fixed at first use.
  static unsigned Size();

  template <class F>
  static auto Run(F&& work) -> Task<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    auto state = std::make_shared<detail::TaskState<R>>();
    Enqueue([state, w = std::forward<F>(work)]() mutable {
      try {
        if constexpr (std::is_void_v<R>) {
          w();
        } else {
          state->value.emplace(w());
        }
      } catch (...) {
        state->error = std::current_exception();
      }
      state->done.store(true, std::memory_order_release);
    });
    return Task<R>(state);
  }

  // Blocks until every queued task has run (tests, shutdown).
  static void WaitIdle();

 private:
  static void Enqueue(std::function<void()> job);
};

}  // namespace Platform
