#pragma once
// Clocks owned by the player. Everything that waits reads time from here,
// never from std::chrono, so a manual clock in tests makes a 90 s wait cost
// no wall time.
#include <chrono>
#include <cstdint>

namespace Platform {

class Time {
 public:
  static double time();                  // scaled seconds since start
  static double deltaTime();             // scaled seconds of this frame
  static double unscaledTime();          // unscaled seconds since start
  static double unscaledDeltaTime();
  static double realtimeSinceStartup();  // same as unscaledTime
  static double timeScale();
  static void SetTimeScale(double scale);
  static int64_t frameCount();

  // The player advances the clock by one frame of <dt> unscaled seconds.
  static void Advance(double dt);
  static void Reset();
};

// A source of unscaled time for the player's frames.
class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since the clock was made; never decreases.
  virtual double Now() = 0;
};

class RealClock final : public Clock {
 public:
  RealClock() : start_(std::chrono::steady_clock::now()) {}
  double Now() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

// Tests: time moves only by Step().
class ManualClock final : public Clock {
 public:
  double Now() override { return now_; }
  void Step(double dt) { now_ += dt; }

 private:
  double now_ = 0;
};

}  // namespace Platform
