/*
 * Keeps the frame clocks as separate atomics, which Advance moves on together once per frame.
 */
#include "platform/engine/Time.h"

#include <atomic>

namespace Platform {
namespace {
// Written by the main thread once per frame; read from any thread.
std::atomic<double> g_time{0}, g_delta{0}, g_unscaled{0}, g_unscaledDelta{0}, g_scale{1};
std::atomic<int64_t> g_frames{0};
}  // namespace

double Time::time() { return g_time.load(std::memory_order_relaxed); }
double Time::deltaTime() { return g_delta.load(std::memory_order_relaxed); }
double Time::unscaledTime() { return g_unscaled.load(std::memory_order_relaxed); }
double Time::unscaledDeltaTime() { return g_unscaledDelta.load(std::memory_order_relaxed); }
double Time::realtimeSinceStartup() { return unscaledTime(); }
double Time::timeScale() { return g_scale.load(std::memory_order_relaxed); }
// Negative scales become 0, so scaled time can stop but never run backwards.
void Time::SetTimeScale(double s) { g_scale.store(s < 0 ? 0 : s); }
int64_t Time::frameCount() { return g_frames.load(std::memory_order_relaxed); }

// Negative steps count as 0, yet the frame is still counted. With dt 0.5 and scale 2, unscaled
// time gains 0.5 and scaled time 1.0. Readers on other threads may see some values updated before
// others.
void Time::Advance(double dt) {
  if (dt < 0) dt = 0;
  const double scaled = dt * timeScale();
  g_unscaledDelta = dt;
  g_unscaled = g_unscaled.load() + dt;
  g_delta = scaled;
  g_time = g_time.load() + scaled;
  g_frames.fetch_add(1);
}

void Time::Reset() {
  g_time = 0;
  g_delta = 0;
  g_unscaled = 0;
  g_unscaledDelta = 0;
  g_scale = 1;
  g_frames = 0;
}

}  // namespace Platform
