#pragma once
// The sample game's dialog menu: what a real game's code does with the
// common dialogs once it runs. It serves the dialog templates through the
// bundle manager hook (a real game takes them from its downloaded bundles;
// the sample reads them from the package's resources "Dialogs/<name>") and
// shows a menu with one button per dialog, so a person at the player can
// open each of them.
namespace SampleGame {

// Installs the template hook and shows the menu.
void OpenDialogMenu();

}  // namespace SampleGame
