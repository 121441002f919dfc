// The host player: one launch of the game's start-up, from the start scene
// to the initial scene, shown in the terminal. See PlayerApp.h.
#include <csignal>
#include <cstdlib>

#include <CLI/CLI.hpp>

#include "apps/player/PlayerApp.h"
#include "platform/engine/HugePages.h"

namespace {
// Runs in signal context, so whatever RequestStop does must stay async-signal-safe: no locks, no
// allocation, no stdio.
void OnStopSignal(int) { SorvaPlayer::PlayerApp::RequestStop(); }

// CLI11's own non-negative check names the largest double in its message.
const CLI::Validator kNotNegative(
    [](std::string& value) -> std::string {
      char* end = nullptr;
      const double v = std::strtod(value.c_str(), &end);
      // An empty string returned means the value is accepted. `end == value.c_str()` catches text
      // without a leading number, and a nonzero `*end` catches trailing text: "5s" parses as 5,
      // stops at the "s" and is refused.
      if (end == value.c_str() || *end) return value + " is not a number";
      return v < 0 ? value + " is negative; give 0 or more" : std::string();
    },
    "NUMBER>=0");
}  // namespace

int main(int argc, char** argv) {
  Platform::SetUpProcessMemory();
  SorvaPlayer::PlayerOptions o;
  // The defaults are set before the options are registered, because capture_default_str copies the
  // variable's value at that moment into the help text.
  o.resourcesDir = SORVA_SAMPLE_DIR "/resources";
  o.packageDir = SORVA_SAMPLE_DIR "/package";
  o.cdnDir = SORVA_SAMPLE_DIR "/cdn";
  CLI::App app{
      "sorva_player - runs one launch of the game's start-up: network, SSO probe and query, the local\n"
      "data (seeded from the package), the update by patch or full download, code loading and the switch\n"
      "to the initial scene. On a terminal the start screen is redrawn in place within the terminal's size\n"
      "(press the number of a button, toggle or text input, then Enter if a longer number could follow;\n"
      "Space turns the page of a tall view; q quits); otherwise each change is one line, and a long step\n"
      "adds a line every few seconds. Exits 0 once the initial scene's entry component has started."};
  app.add_flag("--auto", o.autoAnswer, "answer every box with TryAgain after a short pause (scripted runs)");
  app.add_option("--auto-delay", o.autoDelay, "seconds a box stays before --auto answers it")
      ->capture_default_str()
      ->check(kNotNegative);
  app.add_option("--auto-tries", o.autoTries, "TryAgain answers before --auto gives up")
      ->capture_default_str()
      ->check(kNotNegative);
  app.add_option("--config", o.configFile,
                 "a build configuration record (RuntimeData JSON); its \"_serverSSOUrls\" name the SSO servers.\n"
                 "Without SSO servers the player serves the sample build itself on a free loopback port");
  // The default is written into the help text by hand; o.dataDir itself is left as PlayerOptions
  // initialises it unless the option is given.
  app.add_option("--data", o.dataDir, "persistent data folder (default: " + SorvaPlayer::DefaultDataDir() + ")");
  app.add_option("--package", o.packageDir, "package folder with __svxm, __svxh, hybrid_initial.svxbundle")
      ->capture_default_str();
  app.add_option("--resources", o.resourcesDir, "built-in resources: texts, templates, RuntimeData, StartScene")
      ->capture_default_str();
  auto* cdn = app.add_option("--cdn", o.cdnDir, "content-delivery tree the embedded server serves (not with --config\n"
                                               "naming SSO servers)")
                  ->capture_default_str();
  auto* serverLog = app.add_option("--server-log", o.serverLog,
                                   "append the embedded server's request log to this file (not with --config naming\n"
                                   "SSO servers)");
  // Both ends of the range are accepted. Unlike --timeout, 0 has no special meaning here and is
  // refused.
  app.add_option("--fps", o.fps, "frames per second")->capture_default_str()->check(CLI::Range(1.0, 240.0));
  app.add_option("--timeout", o.timeout, "give up after this many seconds (0: never)")
      ->capture_default_str()
      ->check(kNotNegative);
  app.add_flag("--plain", o.plain, "one plain line per change, also on a terminal");
  app.add_flag("--stay", o.stay,
               "keep running once the initial scene has started, until q, so the sample game's dialog menu can be used");
  app.footer(
      "Ctrl-C stops after the current frame; data files are only ever replaced whole.\n\n"
      "Exit codes:\n"
      "  0    the initial scene's entry component started (with --stay: also when the game or q ends it later)\n"
      "  1    the start-up ended elsewhere (a box --auto cannot answer, --auto gave up, --timeout, the game quit\n"
      "       before its initial scene)\n"
      "  2    a bad option or a set-up error (folders, configuration, build key), before the launch starts\n"
      "  130  stopped by q or Ctrl-C before the initial scene");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help is a success; every other parse error is a usage error.
    const int parserCode = app.exit(e);
    // app.exit has already printed the help or the error and returned CLI11's own code. For
    // example, --fps 0 fails validation with 105, which becomes 2 here, so the documented exit
    // codes hold.
    return parserCode == static_cast<int>(CLI::ExitCodes::Success) ? 0 : 2;
  }
  // The value alone cannot tell whether the user chose it: --cdn given with the default path
  // leaves cdnDir unchanged, but count() is 1 and cdnChosen becomes true.
  o.cdnChosen = cdn->count() > 0;
  o.serverLogChosen = serverLog->count() > 0;

  // The braces zero sa_flags. Without SA_RESTART a blocking system call may return early with
  // EINTR, and without SA_RESETHAND a second Ctrl-C reaches the handler again instead of killing
  // the process.
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // The handlers are in place before PlayerApp is constructed, so a Ctrl-C during its construction
  // is already a stop request and not a sudden death.
  return SorvaPlayer::PlayerApp(o).Run();
}
