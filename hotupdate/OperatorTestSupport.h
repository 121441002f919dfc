#pragma once
// Tests of data operations: a manual-clock player with a host component
// that runs an operator's Operation() to its end.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "hotupdate/HybridDataOperator.h"
#include "platform/engine/HugePages.h"
#include "platform/engine/Player.h"
#include "platform/engine/ThreadPool.h"
#include "platform/engine/World.h"

namespace SorvaHybridTest {

struct OperatorHost : Platform::MonoBehaviour {
  SORVA_COMPONENT(OperatorHost)
};

struct OperatorFixture : ::testing::Test {
  // The player's allocator set-up, so the memory these tests measure is
  // the memory the player would take.
  OperatorFixture() { Platform::SetUpProcessMemory(); }
  Platform::Player player;
  OperatorHost* host = Platform::GameObject::Create("host")->AddComponent<OperatorHost>();

  // Frames of dt manual seconds until the operation ends. Pool work is let
  // finish before each frame; a real pause between frames lets loopback I/O
  // land. Bounded by 100,000 frames and 20 s of wall time.
  void Run(SorvaHybrid::HybridDataOperator& op, double dt = 0.05,
           std::chrono::microseconds pause = std::chrono::microseconds(0)) {
    bool done = false;
    host->StartCoroutine([](SorvaHybrid::HybridDataOperator& o, bool& d) -> Platform::Routine {
      co_await o.Operation();
      d = true;
    }(op, done));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; i < 100000 && !done && std::chrono::steady_clock::now() < limit; ++i) {
      Platform::ThreadPool::WaitIdle();
      player.Step(dt);
      if (pause.count() > 0) std::this_thread::sleep_for(pause);
    }
    ASSERT_TRUE(done) << op.LogTag();
  }
};

}  // namespace SorvaHybridTest
