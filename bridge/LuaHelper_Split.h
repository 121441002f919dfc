#pragma once
// Script helpers split out of the game's main module.
#include <cstdint>

#include "bridge/Outcome.h"

namespace SorvaHot {

class LuaHelper_Split {
 public:
  LuaHelper_Split() = delete;
  // Vibrates for millsSeconds at amplitude through the Android layer;
  // Intensity is accepted and not passed on. A Java failure comes back.
  static Outcome<void> SetVibrator(float Intensity, std::int32_t millsSeconds, std::int32_t amplitude);
};

}  // namespace SorvaHot
