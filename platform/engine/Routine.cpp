/*
 * Connects the awaitables to World's scheduler and ends routines. Each wait is filed with the
 * current root, so World knows which routine a handle belongs to, even when a nested frame is the
 * one waiting.
 */
#include "platform/engine/Routine.h"

#include "platform/engine/Console.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"

namespace Platform {
namespace detail {

RoutineRoot::~RoutineRoot() {
  if (top) top.destroy();
}

void RoutineRoot::Kill() {
  alive = false;
  if (running > 0) {
    killRequested = true;  // the frame is executing; World::Resume destroys it
    return;
  }
  if (top) {
    // top is cleared first, so a Kill reached from a destructor in the frame finds nothing to
    // destroy twice.
    auto h = std::exchange(top, {});
    h.destroy();
  }
}

void ScheduleNextFrame(std::coroutine_handle<> h) { World::Get().ScheduleNextFrame(CurrentRoot(), h); }
void ScheduleAt(std::coroutine_handle<> h, double due, bool realtime) {
  World::Get().ScheduleAt(CurrentRoot(), h, due, realtime);
}
void SchedulePoll(std::coroutine_handle<> h, std::function<bool()> ready) {
  World::Get().SchedulePoll(CurrentRoot(), h, std::move(ready));
}
std::shared_ptr<RoutineRoot> CurrentRoot() { return World::Get().CurrentRoot(); }

}  // namespace detail

std::coroutine_handle<> Routine::await_suspend(std::coroutine_handle<> parent) noexcept {
  // The child reads continuation when it ends, so it is set before returning h_ starts the child.
  h_.promise().continuation = parent;
  return h_;
}

void WaitForSeconds::await_suspend(std::coroutine_handle<> h) {
  // The due time is absolute: at time 2.0, a wait of 0.5 is due at 2.5.
  detail::ScheduleAt(h, Time::time() + seconds, false);
}
void WaitForSecondsRealtime::await_suspend(std::coroutine_handle<> h) {
  detail::ScheduleAt(h, Time::unscaledTime() + seconds, true);
}

}  // namespace Platform
