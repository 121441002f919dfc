#pragma once
// A plain-text view of UI trees, for terminals and logs: every active panel
// in order of depth with its labels, progress bars and buttons. Buttons are
// numbered from 1 across the whole view; `buttons` holds them in that order
// so a screen can click the one whose number was typed.
//
//   [panel Box depth 1]
//     No network connection.
//     [#####...............]  25%
//     (1) Try again
#include <string>
#include <vector>

#include "platform/engine/Object.h"

namespace Platform {

struct UITreeView {
  std::string text;
  std::vector<Handle<GameObject>> buttons;

  // Over the roots of every scene.
  static UITreeView Build();
  static UITreeView Build(const std::vector<GameObject*>& roots);
};

}  // namespace Platform
