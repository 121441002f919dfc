// One frame of Step() with N routines asleep in timed waits and 100 due:
// the cost per frame must follow the 100, not the N.
#include <benchmark/benchmark.h>

#include "platform/engine/Player.h"
#include "platform/engine/World.h"

using namespace Platform;

namespace {
struct Host : MonoBehaviour {
  SORVA_COMPONENT(Host)
};

Routine Sleeper(double seconds) {
  for (;;) co_await WaitForSeconds(seconds);
}

void BM_FrameWithSleepers(benchmark::State& state) {
  const int sleepers = static_cast<int>(state.range(0));
  Player player;
  auto* host = GameObject::Create("host")->AddComponent<Host>();
  // 100 routines wake every frame (1 ms waits, 1 ms frames); the rest sleep
  // for a day.
  for (int i = 0; i < 100; ++i) host->StartCoroutine(Sleeper(0.001));
  for (int i = 0; i < sleepers; ++i) host->StartCoroutine(Sleeper(86400.0 + i));
  for (auto _ : state) player.Step(0.001);
  // Seconds per frame, reported beside the timings.
  state.counters["frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithSleepers)->Arg(0)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kNanosecond);
}  // namespace
