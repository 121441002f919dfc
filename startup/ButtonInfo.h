#pragma once
// One button of the start screen's message box: background colour, caption
// (already looked up in the start-up texts) and the action it runs with its
// box. The action decides whether the box goes away.
#include <string>

#include "base/Callbacks.h"

namespace SorvaHybrid {

class HybridUI_MessageBox;

enum class ButtonColor : int { Blue = 0, Green = 1, Red = 2, Default = 0 };

struct ButtonInfo {
  static constexpr const char* _BGSPRITENAME_BLUE = "ui_new_btn05";
  static constexpr const char* _BGSPRITENAME_GREEN = "ui_new_btn06";
  static constexpr const char* _BGSPRITENAME_RED = "ui_new_btn07";

  ButtonColor BGColor = ButtonColor::Default;
  std::string Text;
  SorvaHot::Callback<HybridUI_MessageBox*> Callback;  // may be empty

  // Red and Green have their own sprites; every other value shows blue.
  std::string BGSpriteName() const;
};

}  // namespace SorvaHybrid
