/*
 * Tests routines through a Player on a manual clock, so each Step is one frame of known length.
 * StartCoroutine runs a routine up to its first wait, and the checks before the first Step rely on
 * that. The coroutine lambdas capture nothing and take their data as parameters: parameters live
 * in the coroutine frame, while captures would die with the temporary lambda.
 */
#include "platform/engine/Routine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/engine/AsyncOperation.h"
#include "platform/engine/Player.h"
#include "platform/engine/World.h"

using namespace Platform;

namespace {
struct Host : MonoBehaviour {
  SORVA_COMPONENT(Host)
};

std::vector<std::string> g_trace;

// co_return alone makes this a coroutine; it ends on its first resume and control passes straight
// back to the awaiting routine.
Routine Leaf(int tag) {
  g_trace.push_back("leaf" + std::to_string(tag) + " begin@" + std::to_string(Time::frameCount()));
  co_return;
}
Routine Waiting() {
  g_trace.push_back("waiting begin@" + std::to_string(Time::frameCount()));
  co_await NextFrame{};
  g_trace.push_back("waiting end@" + std::to_string(Time::frameCount()));
}
Routine Parent() {
  g_trace.push_back("parent begin@" + std::to_string(Time::frameCount()));
  co_await Leaf(1);  // never waits: no frame passes
  g_trace.push_back("after leaf@" + std::to_string(Time::frameCount()));
  co_await Waiting();
  g_trace.push_back("parent end@" + std::to_string(Time::frameCount()));  // same frame as the child's end
}
}  // namespace

TEST(Routines, NestedRoutineResumesParentInTheFrameItEnds) {
  Player player;
  auto* h = GameObject::Create("h")->AddComponent<Host>();
  h->StartCoroutine(Parent());
  // All four entries come from StartCoroutine itself, before any Step, hence frame 0.
  EXPECT_EQ(g_trace, (std::vector<std::string>{"parent begin@0", "leaf1 begin@0", "after leaf@0", "waiting begin@0"}));
  player.Step();
  EXPECT_EQ(g_trace.back(), "parent end@1");
  EXPECT_EQ(g_trace[g_trace.size() - 2], "waiting end@1");
  EXPECT_EQ(h->RunningCoroutines(), 0u);
}

TEST(Routines, TimedWaitsOnScaledAndRealTime) {
  Player player;
  auto* h = GameObject::Create("h")->AddComponent<Host>();
  double scaledDone = -1, realDone = -1;
  h->StartCoroutine([](double& out) -> Routine {
    co_await WaitForSeconds(3.2);
    out = Time::unscaledTime();
  }(scaledDone));
  h->StartCoroutine([](double& out) -> Routine {
    co_await WaitForSecondsRealtime(3.2);
    out = Time::unscaledTime();
  }(realDone));
  // 31 frames of 0.1 s reach 3.1, short of 3.2; the next frame reaches it for both waits.
  for (int i = 0; i < 31; ++i) player.Step(0.1);
  EXPECT_LT(scaledDone, 0);
  player.Step(0.1);
  EXPECT_NEAR(scaledDone, 3.2, 1e-6);
  EXPECT_NEAR(realDone, 3.2, 1e-6);
}

TEST(Routines, TimeScaleZeroStopsScaledWaitsOnly) {
  Player player;
  auto* h = GameObject::Create("h")->AddComponent<Host>();
  bool scaled = false, real = false;
  Time::SetTimeScale(0);
  h->StartCoroutine([](bool& f) -> Routine { co_await WaitForSeconds(1); f = true; }(scaled));
  h->StartCoroutine([](bool& f) -> Routine { co_await WaitForSecondsRealtime(1); f = true; }(real));
  // Unscaled time moves on by 90 s while scaled time stands still, so only the realtime wait comes
  // due.
  player.Step(90);
  EXPECT_FALSE(scaled);
  EXPECT_TRUE(real);
  Time::SetTimeScale(1);
  // One scaled second now passes, which is what the first wait still needed.
  player.Step(1);
  EXPECT_TRUE(scaled);
}

TEST(Routines, OwnerDestroyedMidWaitKillsTheRoutineAndItsChildren) {
  Player player;
  auto* go = GameObject::Create("h");
  auto* h = go->AddComponent<Host>();
  auto alive = std::make_shared<int>(0);
  bool resumed = false;
  h->StartCoroutine([](std::shared_ptr<int> keep, bool& resumed) -> Routine {
    co_await [](std::shared_ptr<int> k2) -> Routine { co_await WaitForSeconds(1); (void)k2; }(keep);
    resumed = true;
  }(alive, resumed));
  // The three owners are the local, keep in the outer frame and k2 in the nested one.
  EXPECT_EQ(alive.use_count(), 3);  // the frames hold copies
  Object::Destroy(go);
  // Half a second is too short for the wait to end, so the count can drop only because the frames
  // were destroyed.
  player.Step(0.5);
  EXPECT_EQ(alive.use_count(), 1);  // frames destroyed with the owner
  // Time is now past the wait's due time, so a surviving routine would have resumed here.
  player.Step(1);
  EXPECT_FALSE(resumed);
}

TEST(Routines, DeactivationStopsRoutinesButDisablingDoesNot) {
  Player player;
  auto* go = GameObject::Create("h");
  auto* h = go->AddComponent<Host>();
  int ticks = 0;
  auto loop = [](int& t) -> Routine {
    for (;;) {
      ++t;
      co_await NextFrame{};
    }
  };
  h->StartCoroutine(loop(ticks));
  h->SetEnabled(false);
  player.Step();
  // One tick came from the start and one from the frame after disabling.
  EXPECT_EQ(ticks, 2);
  go->SetActive(false);
  player.Step();
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(h->RunningCoroutines(), 0u);
}

TEST(Routines, WaitUntilAndWaitableObjectAreAskedOncePerFrame) {
  Player player;
  auto* h = GameObject::Create("h")->AddComponent<Host>();
  int asked = 0;
  bool done = false;
  h->StartCoroutine([](int& asked, bool& done) -> Routine {
    // The lambda captures only references, so it is trivially destructible and WaitUntil accepts
    // it unnamed.
    co_await WaitUntil([&] { return ++asked >= 3; });
    done = true;
  }(asked, done));
  EXPECT_EQ(asked, 1);  // asked at once
  player.Step();
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(done);
  player.Step();
  EXPECT_TRUE(done);

  struct Countdown : CustomYieldInstruction {
    int left = 2, asked = 0;
    // With left at 2 the answers are true, true, false: one at the co_await and one in each of the
    // two frames, so asked ends at 3.
    bool KeepWaiting() override { ++asked; return left-- > 0; }
  };
  auto cd = std::make_shared<Countdown>();
  bool cdDone = false;
  h->StartCoroutine([](std::shared_ptr<CustomYieldInstruction> c, bool& f) -> Routine {
    co_await c;
    f = true;
  }(cd, cdDone));
  player.Step();
  player.Step();
  EXPECT_TRUE(cdDone);
  EXPECT_EQ(cd->asked, 3);
}

TEST(Routines, PoolTaskIsPolledAndSharesItsBuffers) {
  Player player;
  auto* go = GameObject::Create("h");
  auto* h = go->AddComponent<Host>();
  std::atomic<bool> release{false};
  auto buffer = std::make_shared<std::vector<int>>(1000, 7);
  std::weak_ptr<std::vector<int>> watch = buffer;
  // The task spins until release is set, so the first Step is certain to find it unfinished.
  Task<int> task = ThreadPool::Run([buffer, &release] {
    while (!release) std::this_thread::yield();
    int s = 0;
    for (int v : *buffer) s += v;
    return s;
  });
  int result = 0;
  h->StartCoroutine([](Task<int> t, int& r) -> Routine {
    co_await t;
    r = t.Result();
  }(task, result));
  buffer.reset();
  player.Step();
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(watch.expired());  // the task still owns it
  release = true;
  // Waiting for the pool makes the next poll see a finished task; 1000 sevens sum to 7000.
  ThreadPool::WaitIdle();
  player.Step();
  EXPECT_EQ(result, 7000);
}

TEST(Routines, ExceptionEndsTheRoutineWithAnError) {
  Player player;
  auto* h = GameObject::Create("h")->AddComponent<Host>();
  bool caught = false;
  h->StartCoroutine([](bool& c) -> Routine {
    try {
      co_await []() -> Routine {
        co_await NextFrame{};
        // The promise stores the exception, the parent resumes as the child ends, and await_resume
        // rethrows it inside the parent's try block.
        throw std::runtime_error("boom");
      }();
    } catch (const std::runtime_error&) {
      c = true;
    }
  }(caught));
  player.Step();
  EXPECT_TRUE(caught);
  EXPECT_EQ(h->RunningCoroutines(), 0u);
}

TEST(Routines, StopAllCoroutinesFromInsideTheRoutine) {
  Player player;
  auto* h = GameObject::Create("h")->AddComponent<Host>();
  int after = 0;
  h->StartCoroutine([](Host* self, int& after) -> Routine {
    co_await NextFrame{};
    // A frame cannot be destroyed while it executes, so this call returns and the routine goes on
    // to its second wait, where it ends; the increment is never reached.
    self->StopAllCoroutines();
    co_await NextFrame{};
    ++after;
  }(h, after));
  player.Step();
  player.Step();
  EXPECT_EQ(after, 0);
  EXPECT_EQ(h->RunningCoroutines(), 0u);
}

TEST(Routines, SleepersCostNothingUntilDue) {
  Player player;
  auto* h = GameObject::Create("h")->AddComponent<Host>();
  int woke = 0;
  // The waits last 10, 11, 12 and so on up to 1009 seconds, so a step of 10.5 wakes the first
  // alone.
  for (int i = 0; i < 1000; ++i)
    h->StartCoroutine([](int& w, double s) -> Routine { co_await WaitForSeconds(s); ++w; }(woke, 10 + i));
  EXPECT_EQ(World::Get().PendingTimedWaits(), 1000u);
  player.Step(10.5);
  EXPECT_EQ(woke, 1);
  EXPECT_EQ(World::Get().PendingTimedWaits(), 999u);
}
