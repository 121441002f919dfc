#include "bridge/LuaHelper_Split.h"

#include "bridge/AndroidLayer.h"

namespace SorvaHot {

Outcome<void> LuaHelper_Split::SetVibrator(float, std::int32_t millsSeconds, std::int32_t amplitude) {
  return AndroidLayer::SetVibrator(millsSeconds, amplitude);
}

}  // namespace SorvaHot
