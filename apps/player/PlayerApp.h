#pragma once
// The host player: boots the build's start scene on the real clock, draws
// the start screen in the terminal, answers its boxes from the keyboard (or
// by itself with `autoAnswer`), and ends when the initial scene's entry
// component has started. With no SSO server in the build configuration it
// serves the sample build itself: an embedded DevServer on a free loopback
// port, whose SSO base becomes the configuration's only SSO server.
#include <string>

namespace SorvaPlayer {

struct PlayerOptions {
  bool autoAnswer = false;   // press "TryAgain" after autoDelay seconds
  double autoDelay = 1.5;
  int autoTries = 10;        // then give up
  std::string configFile;    // a RuntimeData record; empty: the resources' own
  std::string dataDir;       // persistent data folder; empty: XDG default
  std::string packageDir;    // package folder (__svxm, __svxh, hybrid_initial.svxbundle)
  std::string resourcesDir;  // built-in resources (texts, templates, RuntimeData, start scene)
  std::string cdnDir;        // the embedded server's content-delivery tree
  std::string serverLog;     // the embedded server's request log; empty: none
  bool cdnChosen = false;    // --cdn / --server-log given: only meaningful with the embedded server
  bool serverLogChosen = false;
  double fps = 30;
  double timeout = 0;        // seconds; 0: none
  bool plain = false;        // plain lines even on a terminal
  bool stay = false;         // keep running in the initial scene until q (the sample game's dialog menu)
};

// $XDG_DATA_HOME/sorva-player, else ~/.local/share/sorva-player.
std::string DefaultDataDir();

class PlayerApp {
 public:
  explicit PlayerApp(PlayerOptions options);
  // The launch; 0 once the initial scene's entry component has started,
  // 1 when the start-up ended elsewhere, 2 for a setup error, 130 after
  // Ctrl-C. Says why on standard error.
  int Run();
  // From a signal handler: stop after the current frame.
  static void RequestStop();

 private:
  PlayerOptions _o;
};

}  // namespace SorvaPlayer
