#pragma once
// Frame-stepped routines as C++20 coroutines.
//
//   Platform::Routine Fade() {
//     co_await Platform::WaitForSeconds(0.5);   // scaled time
//     co_await Child();                         // nested: starts now, parent
//   }                                           // resumes in the frame it ends
//
// A routine is started by its owner (MonoBehaviour::StartCoroutine), runs at
// once up to its first wait and dies with its owner. Waits resume in the
// routine phase of a later frame. Timed waits sit in a heap keyed by their due
// time, so sleeping routines cost nothing per frame; polled waits (WaitUntil,
// waitable objects, async operations, pool tasks) are asked once per frame.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/engine/ThreadPool.h"

namespace Platform {

class AsyncOperation;
class Routine;

namespace detail {

// Shared state of one started top-level routine and all routines nested in it.
struct RoutineRoot {
  std::coroutine_handle<> top;  // the outermost frame; owned
  bool alive = true;
  int running = 0;            // > 0 while a frame of this root executes
  bool killRequested = false;
  uint64_t ownerId = 0;
  std::function<void()> onFinished;  // owner bookkeeping
  ~RoutineRoot();
  void Kill();  // destroys the frames now, or after the current resume
};

// Scheduling calls used by the awaitables.
void ScheduleNextFrame(std::coroutine_handle<> h);
void ScheduleAt(std::coroutine_handle<> h, double due, bool realtime);
void SchedulePoll(std::coroutine_handle<> h, std::function<bool()> ready);
std::shared_ptr<RoutineRoot> CurrentRoot();

struct RoutinePromiseBase {
  std::coroutine_handle<> continuation;
  std::shared_ptr<RoutineRoot> root;
  std::exception_ptr error;
  void unhandled_exception() { error = std::current_exception(); }
};

}  // namespace detail

class Routine {
 public:
  struct promise_type : detail::RoutinePromiseBase {
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        auto c = h.promise().continuation;
        return c ? c : std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
  };

  Routine() = default;
  explicit Routine(std::coroutine_handle<promise_type> h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool Valid() const { return static_cast<bool>(h_); }
  bool Done() const { return !h_ || h_.done(); }

  // Awaiting a routine nests it: it starts now and the awaiting routine
  // resumes in the same frame in which it ends. An exception it ended with
  // is rethrown in the awaiting routine.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept;
  void await_resume() {
    if (h_ && h_.promise().error) std::rethrow_exception(h_.promise().error);
  }

  // Ownership handover to the scheduler (MonoBehaviour::StartCoroutine).
  std::coroutine_handle<promise_type> Release() { return std::exchange(h_, {}); }

 private:
  void Reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  std::coroutine_handle<promise_type> h_;
};

// co_await NextFrame{}: resume in the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) { detail::ScheduleNextFrame(h); }
  void await_resume() const noexcept {}
};

// Waits on scaled time (stops while the time scale is 0).
struct WaitForSeconds {
  explicit WaitForSeconds(double s) : seconds(s) {}
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h);
  void await_resume() const noexcept {}
};

// Waits on unscaled real time.
struct WaitForSecondsRealtime {
  explicit WaitForSecondsRealtime(double s) : seconds(s) {}
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h);
  void await_resume() const noexcept {}
};

namespace detail {
// g++ 12 destroys a lambda temporary that appears inside a co_await
// expression twice. Captures that are trivially destructible survive that;
// anything else (a shared_ptr, a handle, a string) must be captured by a
// named lambda declared before the co_await.
template <class F>
constexpr bool SafeInCoAwait = std::is_lvalue_reference_v<F> ||
                               std::is_trivially_destructible_v<std::remove_reference_t<F>> ||
                               std::is_same_v<std::remove_cvref_t<F>, std::function<bool()>>;
}  // namespace detail

// Resumes once the predicate holds; asked now and then once per frame.
struct WaitUntil {
  template <class F>
  explicit WaitUntil(F&& p) : predicate(std::forward<F>(p)) {
    static_assert(detail::SafeInCoAwait<F>, "name this lambda before the co_await (g++ 12 destroys it twice)");
  }
  std::function<bool()> predicate;
  bool await_ready() const { return predicate(); }
  void await_suspend(std::coroutine_handle<> h) { detail::SchedulePoll(h, predicate); }
  void await_resume() const noexcept {}
};

// Resumes while the predicate fails (the inverse of WaitUntil).
struct WaitWhile {
  template <class F>
  explicit WaitWhile(F&& p) : predicate(std::forward<F>(p)) {
    static_assert(detail::SafeInCoAwait<F>, "name this lambda before the co_await (g++ 12 destroys it twice)");
  }
  std::function<bool()> predicate;
  bool await_ready() const { return !predicate(); }
  void await_suspend(std::coroutine_handle<> h) {
    detail::SchedulePoll(h, [p = predicate] { return !p(); });
  }
  void await_resume() const noexcept {}
};

// A waitable object: the routine waits while KeepWaiting() is true, asked now
// and then once per frame. Held by shared_ptr so the wait keeps it alive.
class CustomYieldInstruction {
 public:
  virtual ~CustomYieldInstruction() = default;
  virtual bool KeepWaiting() = 0;
};

struct AwaitYield {
  std::shared_ptr<CustomYieldInstruction> instruction;
  bool await_ready() const { return !instruction || !instruction->KeepWaiting(); }
  void await_suspend(std::coroutine_handle<> h) {
    detail::SchedulePoll(h, [i = instruction] { return !i->KeepWaiting(); });
  }
  void await_resume() const noexcept {}
};
inline AwaitYield operator co_await(std::shared_ptr<CustomYieldInstruction> i) { return {std::move(i)}; }

// Awaiting a pool task polls it once per frame; read the result from the task.
template <class T>
struct AwaitTask {
  Task<T> task;
  bool await_ready() const { return !task.Valid() || task.IsCompleted(); }
  void await_suspend(std::coroutine_handle<> h) {
    detail::SchedulePoll(h, [t = task] { return t.IsCompleted(); });
  }
  void await_resume() const noexcept {}
};
template <class T>
AwaitTask<T> operator co_await(const Task<T>& t) {
  return {t};
}

}  // namespace Platform
