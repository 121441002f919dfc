#include "apps/player/PlayerApp.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <typeindex>

#include <nlohmann/json.hpp>

#include "apps/player/TerminalScreen.h"
#include "base/RuntimeData.h"
#include "devserver/DevServer.h"
#include "hotupdate/HybridDataCryptor.h"
#include "platform/engine/Application.h"
#include "platform/engine/Console.h"
#include "platform/engine/FileUtil.h"
#include "platform/engine/Player.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/World.h"
#include "platform/hotruntime/HotRuntime.h"
#include "platform/render/Camera.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIToolkit.h"
#include "platform/ui/UITreeView.h"
#include "startup/HybridStart.h"
#include "startup/HybridUISetup.h"
#include "startup/Multilanguage.h"

namespace SorvaPlayer {
namespace fs = std::filesystem;

namespace {

std::atomic<bool> g_stop{false};

constexpr const char* kInitialScene = "InitialScene";

// Raw, non-blocking keys on a terminal; the terminal is restored on exit.
class Keyboard {
 public:
  explicit Keyboard(bool terminal) {
    if (!terminal || tcgetattr(STDIN_FILENO, &_saved) != 0) return;
    termios raw = _saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    _active = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
  ~Keyboard() {
    if (_active) tcsetattr(STDIN_FILENO, TCSANOW, &_saved);
  }
  // The next key pressed, or -1.
  int Read() {
    if (!_active) return -1;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    unsigned char c = 0;
    if (poll(&p, 1, 0) > 0 && read(STDIN_FILENO, &c, 1) == 1) return c;
    return -1;
  }

 private:
  termios _saved{};
  bool _active = false;
};

// The engine's system language from the user's locale settings.
std::string LanguageFromLocale() {
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::string locale;
  for (const char* n : names)
    if (const char* v = std::getenv(n); v && *v) {
      locale = v;
      break;
    }
  // Traditional Chinese before the plain "zh" prefix.
  const std::pair<const char*, const char*> table[] = {
      {"ar", "Arabic"},    {"zh_TW", "ChineseTraditional"}, {"zh_HK", "ChineseTraditional"},
      {"zh", "ChineseSimplified"}, {"nl", "Dutch"},        {"fr", "French"},
      {"de", "German"},    {"id", "Indonesian"},           {"it", "Italian"},
      {"ja", "Japanese"},  {"ko", "Korean"},               {"pt", "Portuguese"},
      {"ru", "Russian"},   {"es", "Spanish"},              {"th", "Thai"},
      {"vi", "Vietnamese"}};
  for (const auto& [prefix, language] : table)
    if (locale.rfind(prefix, 0) == 0) return language;
  return "English";
}

// Button number -> caption, from the lines "(n) caption" of a text view.
std::vector<std::string> Captions(const std::string& view) {
  std::vector<std::string> captions;
  size_t pos = 0;
  while ((pos = view.find('(', pos)) != std::string::npos) {
    size_t close = view.find(") ", pos);
    size_t eol = view.find('\n', pos);
    bool lineStart = pos == 0 || view.find_last_not_of(' ', pos - 1) == std::string::npos ||
                     view[view.find_last_not_of(' ', pos - 1)] == '\n';
    if (lineStart && close != std::string::npos && close < eol &&
        std::to_string(captions.size() + 1) == view.substr(pos + 1, close - pos - 1))
      captions.push_back(view.substr(close + 2, eol - close - 2));
    pos = eol == std::string::npos ? view.size() : eol;
  }
  return captions;
}

// The full name of a code-module component that lives in the active scene
// "InitialScene", or empty.
std::string EntryComponentInInitialScene() {
  Platform::Scene* scene = Platform::SceneManager::GetActiveScene();
  if (!scene || scene->name() != kInitialScene) return {};
  std::vector<std::pair<std::type_index, std::string>> types;
  for (const auto& moduleName : Platform::HotRuntime::ModuleNames()) {
    const Platform::HotModule* m = Platform::HotRuntime::FindModule(moduleName);
    if (!m || !m->FromBytes()) continue;
    for (const Platform::HotType* t : m->Types())
      if (auto proto = t->CreateComponent()) types.emplace_back(typeid(*proto), t->FullName());
  }
  for (const auto& root : scene->roots())
    for (auto* c : root->GetComponentsInChildren<Platform::Component>())
      for (const auto& [type, name] : types)
        if (std::type_index(typeid(*c)) == type) return name;
  return {};
}

// The build configuration the launch uses: the given record, or the
// resources' own; with no SSO server listed, the embedded server's.
std::optional<std::string> BuildConfiguration(const PlayerOptions& o, std::string& error, bool& embedded) {
  std::optional<std::string> text;
  if (!o.configFile.empty()) {
    text = Platform::FileUtil::ReadAll(o.configFile);
    if (!text) {
      error = "cannot read the configuration " + o.configFile;
      return std::nullopt;
    }
  } else {
    text = Platform::Resources::LoadBytes("RuntimeData");
    if (!text) {
      error = "the resources folder " + o.resourcesDir + " holds no RuntimeData";
      return std::nullopt;
    }
  }
  auto record = SorvaBuild::RuntimeData::Parse(*text);
  auto json = nlohmann::ordered_json::parse(*text, nullptr, false);
  if (!record || !json.is_object()) {
    error = (o.configFile.empty() ? std::string("RuntimeData") : o.configFile) + " is not a build configuration record";
    return std::nullopt;
  }
  embedded = !json.contains("_serverSSOUrls") || !json["_serverSSOUrls"].is_array() ||
             json["_serverSSOUrls"].empty();
  return text;
}

// Whether a file can be made in `dir`: a probe file is created and removed.
bool Writable(const std::string& dir, std::string& why) {
  std::string probe = (fs::path(dir) / ".sorva-write-probe-XXXXXX").string();
  const int fd = mkstemp(probe.data());
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  close(fd);
  unlink(probe.c_str());
  return true;
}

}  // namespace

std::string DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
    return (fs::path(xdg) / "sorva-player").string();
  if (const char* home = std::getenv("HOME"); home && *home)
    return (fs::path(home) / ".local/share/sorva-player").string();
  return (fs::current_path() / "sorva-player-data").string();
}

void PlayerApp::RequestStop() { g_stop = true; }

PlayerApp::PlayerApp(PlayerOptions options) : _o(std::move(options)) {
  if (_o.dataDir.empty()) _o.dataDir = DefaultDataDir();
}

int PlayerApp::Run() {
  auto setupError = [](const std::string& why) {
    std::fprintf(stderr, "sorva_player: %s\n", why.c_str());
    return 2;
  };
  std::error_code ec;
  if (!fs::is_directory(_o.resourcesDir, ec)) return setupError("no resources folder " + _o.resourcesDir);
  if (!fs::is_regular_file(fs::path(_o.packageDir) / "__svxm", ec))
    return setupError("the package folder " + _o.packageDir + " holds no __svxm (make one with svxpack)");
  if (!Platform::FileUtil::MakeDirs(_o.dataDir)) return setupError("cannot create the data folder " + _o.dataDir);
  if (std::string why; !Writable(_o.dataDir, why))
    return setupError("the data folder " + _o.dataDir + " cannot be written: " + why);

  Platform::Resources::SetFolder(_o.resourcesDir);
  Platform::Application::SetPersistentDataPath(_o.dataDir);
  Platform::Application::SetStreamingAssetsPath(_o.packageDir);
  Platform::Application::SetSystemLanguage(LanguageFromLocale());
  if (!SorvaHybrid::HybridDataCryptor::Keys())
    return setupError("the resources hold no valid HybridCryptoSettings (the data key)");

  std::string error;
  bool embedded = false;
  auto config = BuildConfiguration(_o, error, embedded);
  if (!config) return setupError(error);
  // These options shape the embedded server only; with servers of its own
  // the configuration would leave them silently unused.
  if (!embedded && (_o.cdnChosen || _o.serverLogChosen))
    return setupError(std::string(_o.cdnChosen ? "--cdn" : "--server-log") +
                      " sets up the embedded server, but the configuration " + _o.configFile +
                      " names SSO servers of its own");
  if (embedded && !fs::is_directory(_o.cdnDir, ec))
    return setupError("no content-delivery folder " + _o.cdnDir + " (--cdn; make one with svxpack --cdn-out)");

  // The embedded server logs to a file, never onto the screen it shares.
  std::unique_ptr<SorvaDev::DevServer> server;
  std::shared_ptr<std::FILE> serverLog;
  if (embedded) {
    if (!_o.serverLog.empty()) {
      serverLog.reset(std::fopen(_o.serverLog.c_str(), "a"), [](std::FILE* f) {
        if (f) std::fclose(f);
      });
      if (!serverLog) return setupError("cannot write the server log " + _o.serverLog);
    }
    SorvaDev::DevServerOptions dev;
    dev.cdnRoot = _o.cdnDir;
    dev.log = [serverLog](const std::string& line) {
      if (!serverLog) return;
      std::fprintf(serverLog.get(), "%s\n", line.c_str());
      std::fflush(serverLog.get());
    };
    server = std::make_unique<SorvaDev::DevServer>(dev);
    if (!server->Running()) return setupError("embedded server: " + server->Error());
    auto json = nlohmann::ordered_json::parse(*config);
    json["_serverSSOUrls"] = {server->SsoBaseUrl()};
    config = json.dump(2);
  }
  Platform::Resources::Install("RuntimeData", *config);

  Platform::UIToolkit::RegisterComponents();
  Platform::Camera::RegisterComponent();
  SorvaHybrid::HybridUISetup::Install();
  SorvaHybrid::HybridStart::RegisterComponent();

  auto startScene = Platform::Resources::LoadBytes("StartScene");
  if (!startScene) return setupError("the resources hold no StartScene");
  Platform::SceneManager::SetBuildList({{"StartScene", *startScene}});

  const bool terminal = isatty(STDOUT_FILENO) && isatty(STDIN_FILENO) && !_o.plain;
  Platform::Console::StartCapture();
  Platform::Console::SetEcho(false);
  Keyboard keys(terminal);
  TerminalScreen screen(stdout, terminal);
  if (embedded) screen.Line("embedded server: SSO " + server->SsoBaseUrl() + ", content " + server->CdnBaseUrl());
  screen.Line("data folder: " + _o.dataDir);

  Platform::Player player(std::make_unique<Platform::RealClock>());
  auto load = Platform::SceneManager::LoadSceneAsync(0);
  if (!load) return setupError("the start scene does not load");

  int exitCode = -1;
  std::string verdict;
  size_t consoleShown = 0;
  std::string entry;
  int entrySeen = 0;
  std::string waitingBox;
  double boxSince = 0;
  int autoPresses = 0;
  std::vector<float> progress;
  const auto began = std::chrono::steady_clock::now();
  auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(); };

  auto press = [&](const Platform::UITreeView& view, size_t number, const std::vector<std::string>& captions) {
    if (number < 1 || number > view.buttons.size()) return;
    screen.Line("choice: (" + std::to_string(number) + ") " + (number <= captions.size() ? captions[number - 1] : ""));
    if (auto* go = view.buttons[number - 1].Get()) Platform::UIEvents::Click(go);
  };

  // Runs after every frame: the screen, the keys, the end conditions.
  auto afterFrame = [&]() -> bool {
    auto lines = Platform::Console::Captured();
    for (; consoleShown < lines.size(); ++consoleShown) screen.Line("console: " + lines[consoleShown].text);

    for (Platform::Scene* scene : Platform::World::Get().Scenes()) {
      if (!scene) continue;
      for (const auto& root : scene->roots())
        if (auto* driver = root->GetComponentInChildren<SorvaHybrid::HybridStart>())
          progress = driver->ProgressHistory();
    }
    Platform::UITreeView view = Platform::UITreeView::Build();
    auto captions = Captions(view.text);
    screen.Show({progress, view.text,
                 view.buttons.empty() ? "keys: q quit" : "keys: 1-" + std::to_string(view.buttons.size()) +
                                                             " press a button, q quit"});

    if (g_stop) return true;
    if (Platform::Application::QuitRequested()) {
      exitCode = 1;
      verdict = "the player chose to leave the game";
      return true;
    }
    for (int k; (k = keys.Read()) >= 0;) {
      if (k == 'q') {
        g_stop = true;
        return true;
      }
      if (k >= '1' && k <= '9') press(view, static_cast<size_t>(k - '0'), captions);
    }
    // Answer boxes by themselves: TryAgain after a pause; a box without it ends the run.
    auto boxes = TerminalScreen::Boxes(view.text);
    // Only the start-up's boxes: once the game runs, its dialogs wait for a person.
    if (_o.autoAnswer && !boxes.empty() && exitCode < 0) {
      if (waitingBox != boxes.back()) {
        waitingBox = boxes.back();
        boxSince = seconds();
      } else if (seconds() - boxSince >= _o.autoDelay) {
        const std::string tryAgain = SorvaHybrid::Multilanguage::GetString("TryAgain");
        size_t number = 0;
        for (size_t i = captions.size(); i > 0 && !number; --i)
          if (captions[i - 1] == tryAgain) number = i;
        if (!number) {
          exitCode = 1;
          verdict = "the start-up stopped at a box that offers no \"" + tryAgain + "\": " + waitingBox;
          return true;
        }
        if (++autoPresses > _o.autoTries) {
          exitCode = 1;
          verdict = "gave up after " + std::to_string(_o.autoTries) + " answers \"" + tryAgain + "\": " + waitingBox;
          return true;
        }
        press(view, number, captions);
        waitingBox.clear();
      }
    } else {
      waitingBox.clear();
    }

    // Done once a code-module component has lived through a frame of the initial scene.
    std::string found = EntryComponentInInitialScene();
    entrySeen = found.empty() ? 0 : entrySeen + 1;
    if (entrySeen >= 2 && exitCode < 0) {
      entry = found;
      exitCode = 0;
      verdict = "initial scene entered: " + entry + " started";
      if (!_o.stay) return true;
      screen.Line(verdict + "; staying until q");
    }
    if (_o.timeout > 0 && seconds() > _o.timeout && exitCode < 0) {
      exitCode = 1;
      verdict = "no initial scene after " + std::to_string(static_cast<int>(_o.timeout)) + " s (at \"" +
                StageName(progress.empty() ? 0 : progress.back()) + "\")";
      return true;
    }
    return false;
  };

  player.Run(afterFrame, _o.fps);
  // The frame loop also ends by itself when the game asks to quit.
  if (exitCode < 0 && Platform::Application::QuitRequested()) {
    exitCode = 1;
    verdict = "the player chose to leave the game";
  }
  if (exitCode < 0) {
    exitCode = 130;
    verdict = "interrupted by Ctrl-C; data files are only ever replaced whole, so nothing is half-written";
  }
  screen.Finish();
  screen.Line(std::string(exitCode == 0 ? "done: " : "stopped: ") + verdict);
  if (exitCode != 0 && !terminal) std::fprintf(stderr, "sorva_player: %s\n", verdict.c_str());
  Platform::Console::StopCapture();
  if (server) server->Stop();
  return exitCode;
}

}  // namespace SorvaPlayer
