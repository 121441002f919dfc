/*
 * Drives the engine one frame at a time: a frame advances Time, then lets World run. Step and
 * StepUntil take the frame length from the caller, while Frame and Run measure it on the clock
 * against last_. Constructing a player resets Time and makes that player the current one.
 */
#include "platform/engine/Player.h"

#include <thread>

#include "platform/engine/Application.h"
#include "platform/engine/MainThread.h"
#include "platform/engine/PlayerPrefs.h"
#include "platform/engine/World.h"

namespace Platform {
namespace {
Player* g_current = nullptr;
}

Player::Player() : Player(std::make_unique<ManualClock>()) {}

Player::Player(std::unique_ptr<Clock> clock) : clock_(std::move(clock)) {
  manual_ = dynamic_cast<ManualClock*>(clock_.get());
  last_ = clock_->Now();
  Time::Reset();
  MainThread::MarkCurrent();
  g_current = this;
}

// Quit handling and the world's teardown come before the save, so preferences they change still
// reach the disk.
Player::~Player() {
  World::Get().ApplicationQuit();
  World::Get().Reset();
  PlayerPrefs::SaveIfChanged();
  if (g_current == this) g_current = nullptr;
}

Player* Player::Current() { return g_current; }

void Player::RunFrame(double dt) {
  Time::Advance(dt);
  World::Get().Frame();
}

void Player::Step(double dt) {
  if (manual_) manual_->Step(dt);
  last_ = clock_->Now();
  RunFrame(dt);
}

// pred is asked before each frame and once after the last, so maxFrames 0 still asks it once.
bool Player::StepUntil(const std::function<bool()>& pred, int maxFrames, double dt) {
  for (int i = 0; i < maxFrames; ++i) {
    if (pred()) return true;
    Step(dt);
  }
  return pred();
}

void Player::Frame() {
  const double now = clock_->Now();
  const double dt = now - last_;
  last_ = now;
  RunFrame(dt);
}

void Player::Run(const std::function<bool()>& stop, double fps) {
  const auto period = std::chrono::duration<double>(1.0 / fps);
  while (!Application::QuitRequested() && !(stop && stop())) {
    const auto begin = std::chrono::steady_clock::now();
    Frame();
    std::this_thread::sleep_until(begin + period);
  }
}

}  // namespace Platform
