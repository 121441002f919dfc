#pragma once
// Registers the dialogs' components in the engine's component registry by
// their type names ("MessageBox", "GameButtonPanel", "CNEULAUI", ...) and
// the handlers that their templates bind by name. Registers the widget
// toolkit too. Safe to call more than once.
namespace SorvaHot {

class UIDialogs {
 public:
  static void RegisterComponents();
};

}  // namespace SorvaHot
