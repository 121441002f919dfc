#pragma once
// The player: owns the clock and runs frames. Tests make one on a manual
// clock and call Step(dt); the host player runs on the real clock.
#include <functional>
#include <memory>

#include "platform/engine/Time.h"

namespace Platform {

class Player {
 public:
  // A player on a manual clock (tests).
  Player();
  // A player on the given clock (the host player passes a RealClock).
  explicit Player(std::unique_ptr<Clock> clock);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // One frame of dt unscaled seconds (manual clock only).
  void Step(double dt = 1.0 / 60);
  // Frames until pred holds or maxFrames ran; true when pred held.
  bool StepUntil(const std::function<bool()>& pred, int maxFrames = 10000, double dt = 1.0 / 60);
  // One frame on the real clock: dt is the time since the last frame.
  void Frame();
  // Frames on the real clock at about fps until Application::Quit or
  // stop() returns true.
  void Run(const std::function<bool()>& stop = {}, double fps = 60);

  static Player* Current();

 private:
  void RunFrame(double dt);
  std::unique_ptr<Clock> clock_;
  ManualClock* manual_ = nullptr;
  double last_ = 0;
};

}  // namespace Platform
