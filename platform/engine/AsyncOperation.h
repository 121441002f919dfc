#pragma once
// An operation that completes over frames (scene loads, asset release,
// bundle loads). The player advances every pending operation once per frame.
// co_await on a shared_ptr<AsyncOperation> waits until it is done.
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/Routine.h"

namespace Platform {

class AsyncOperation : public std::enable_shared_from_this<AsyncOperation> {
 public:
  virtual ~AsyncOperation() = default;
  bool isDone() const { return done_; }
  float progress() const { return progress_; }
  // Scene loads stop at 0.9 until this is true.
  bool allowSceneActivation() const { return allow_; }
  void SetAllowSceneActivation(bool allow) { allow_ = allow; }
  // Called once on completion (at once when already done).
  void OnCompleted(std::function<void(AsyncOperation&)> cb);

  // Registers the operation with the player so it advances each frame.
  static void Track(std::shared_ptr<AsyncOperation> op);
  // One step; the player calls it once per frame until isDone.
  virtual void Step() = 0;

 protected:
  void SetProgress(float p) { progress_ = p; }
  void Complete();

 private:
  bool done_ = false;
  bool allow_ = true;
  float progress_ = 0;
  std::vector<std::function<void(AsyncOperation&)>> completed_;
};

struct AwaitOperation {
  std::shared_ptr<AsyncOperation> op;
  bool await_ready() const { return !op || op->isDone(); }
  void await_suspend(std::coroutine_handle<> h) {
    detail::SchedulePoll(h, [o = op] { return o->isDone(); });
  }
  void await_resume() const noexcept {}
};
template <class Op, std::enable_if_t<std::is_base_of_v<AsyncOperation, Op>, int> = 0>
AwaitOperation operator co_await(const std::shared_ptr<Op>& op) {
  return {op};
}

// Releases assets no longer referenced; done in the next frame.
std::shared_ptr<AsyncOperation> UnloadUnusedAssets();
int UnloadUnusedAssetsCount();  // how often it was asked (tests)

}  // namespace Platform
