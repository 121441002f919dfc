#pragma once
// A plain-text view of UI trees, for terminals and logs: every active panel
// in order of depth with its labels, progress bars and controls. Controls a
// person can press (buttons, toggles, text inputs) are numbered from 1 across
// the whole view; `controls` holds them in that order so a screen can act on
// the one whose number was typed. A button that cannot be pressed now (its
// collider or the button itself disabled) is listed with "(-)" instead.
//
//   [panel Box depth 1]
//     No network connection.
//     [#####...............]  25%
//     (1) Try again
//     (2) [x] I have read the terms
//     (3) Mobile number: 555
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Object.h"

namespace Platform {

struct UITreeView {
  enum class Kind { Button, Toggle, Input };
  struct Control {
    Handle<GameObject> object;
    Kind kind = Kind::Button;
    std::string caption;
  };
  // The caption of a control that shows no text of its own (an icon, a
  // click-outside mask); empty when it has none either.
  using Describe = std::function<std::string(GameObject*)>;

  std::string text;
  std::vector<Control> controls;

  // Over the roots of every scene.
  static UITreeView Build(const Describe& describe = {});
  static UITreeView Build(const std::vector<GameObject*>& roots, const Describe& describe = {});
};

}  // namespace Platform
