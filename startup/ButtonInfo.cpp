#include "startup/ButtonInfo.h"

namespace SorvaHybrid {

std::string ButtonInfo::BGSpriteName() const {
  switch (BGColor) {
    case ButtonColor::Red:
      return _BGSPRITENAME_RED;
    case ButtonColor::Green:
      return _BGSPRITENAME_GREEN;
    default:
      return _BGSPRITENAME_BLUE;
  }
}

}  // namespace SorvaHybrid
