/*
 * Boots the start scene from local folders and follows it frame by frame until the initial scene
 * runs, the game quits, the user stops it or a limit is reached. Run checks folders, key and
 * configuration, starts the embedded server if the configuration lists no SSO server, and only
 * then loads the scene. From there the afterFrame lambda does the work: it copies console lines
 * and host records to the TerminalScreen, builds one text view of the UI, turns keys into clicks
 * or typing, and tests the end conditions. The lambdas share Run's local variables, above all
 * exitCode and verdict, which decide the closing message.
 */
#include "apps/player/PlayerApp.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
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
#include "effects/Common_RenderFeature.h"
#include "hotupdate/HybridDataCryptor.h"
#include "hotupdate/HybridDataOperator.h"
#include "platform/engine/Application.h"
#include "platform/engine/Console.h"
#include "platform/engine/FileUtil.h"
#include "platform/engine/Player.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/World.h"
#include "platform/android/JavaHost.h"
#include "platform/hotruntime/HotRuntime.h"
#include "platform/render/Camera.h"
#include "platform/sdk/AIHelpSupport.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIInput.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UIToolkit.h"
#include "platform/ui/UITreeView.h"
#include "platform/ui/Utf8.h"
#include "startup/HybridStart.h"
#include "startup/HybridUISetup.h"
#include "startup/Multilanguage.h"

namespace SorvaPlayer {
namespace fs = std::filesystem;

namespace {

// Process-wide, because RequestStop is static and may be called from a signal handler: storing a
// flag is all it does. The frame loop looks at it once per frame, and the closing message reads it
// again to tell Ctrl-C from the q key.
std::atomic<bool> g_stop{false};

constexpr const char* kInitialScene = "InitialScene";

// Raw, non-blocking keys on a terminal; the terminal is restored on exit.
class Keyboard {
 public:
  // If standard input has no settings to read, or the caller wants no keys, _active stays false:
  // Read then returns an empty string and the destructor leaves the terminal alone.
  explicit Keyboard(bool terminal) {
    if (!terminal || tcgetattr(STDIN_FILENO, &_saved) != 0) return;
    termios raw = _saved;
    // Without ICANON bytes arrive before Enter is pressed, and without ECHO they are not printed
    // into the drawn frame. ISIG is left as it was, so Ctrl-C can still raise its signal.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // With both counts at zero a read returns at once even when nothing was typed, so the frame
    // loop is not held up.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    _active = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
  ~Keyboard() {
    if (_active) tcsetattr(STDIN_FILENO, TCSANOW, &_saved);
  }
  // The keys pressed since the last call, as the terminal sent them.
  std::string Read() {
    std::string keys;
    if (!_active) return keys;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    char buf[256];
    // The zero timeout makes this a drain of what is already waiting. The break on zero bytes
    // matters: at end of input poll goes on reporting the descriptor as readable, and the loop
    // would not end.
    while (poll(&p, 1, 0) > 0) {
      const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n <= 0) break;
      keys.append(buf, static_cast<size_t>(n));
    }
    return keys;
  }

 private:
  termios _saved{};
  bool _active = false;
};

// One key of a terminal's input: a character (a whole UTF-8 sequence) or a
// named key of an escape sequence.
struct Key {
  enum Kind { Char, Enter, Escape, Backspace, PageUp, PageDown, Other } kind = Char;
  std::string text;
};

// Keeps nothing between calls, so the bytes of one key are matched within the one string it is
// given. The branches run from the most special to the plainest: escape, Enter, Backspace, then
// characters.
std::vector<Key> SplitKeys(const std::string& bytes) {
  std::vector<Key> keys;
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1b) {
      if (i + 1 < bytes.size() && (bytes[i + 1] == '[' || bytes[i + 1] == 'O')) {
        // Parameters are skipped up to the final byte, which lies in 0x40 to 0x7e. The scan starts
        // after the '[' because that byte (0x5b) is itself in the range. For ESC [ 5 ~ it passes
        // '5' (0x35), stops at '~' (0x7e) and takes four bytes as PageUp. Unknown sequences become
        // one Other key, so their letters are not taken for typing.
        size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
        const std::string seq = bytes.substr(i, end + 1 - i);
        keys.push_back({seq == "\x1b[5~" ? Key::PageUp : seq == "\x1b[6~" ? Key::PageDown : Key::Other, seq});
        i = end + 1;
      } else {
        keys.push_back({Key::Escape, {}});
        ++i;
      }
      continue;
    }
    if (c == '\r' || c == '\n') {
      keys.push_back({Key::Enter, {}});
      ++i;
      continue;
    }
    if (c == 0x7f || c == 0x08) {
      keys.push_back({Key::Backspace, {}});
      ++i;
      continue;
    }
    // The lead byte gives the length of the UTF-8 sequence: 0xE4 means three bytes, 0x41 one.
    // Remaining control bytes, such as Tab, become Other and so are not typed into an input.
    const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    keys.push_back({c < 0x20 ? Key::Other : Key::Char, bytes.substr(i, length)});
    i += length;
  }
  return keys;
}

// The engine's system language from the user's locale settings.
std::string LanguageFromLocale() {
  // Order of precedence: the first variable that is set and not empty decides alone, even when the
  // table below does not know its value.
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
  // Prefixes are matched, so region and encoding do not matter: "pt_BR.UTF-8" gives Portuguese.
  // The first hit wins. "C", an unknown locale or no locale at all ends in English.
  for (const auto& [prefix, language] : table)
    if (locale.rfind(prefix, 0) == 0) return language;
  return "English";
}

// The caption of a control that shows no text of its own: a box's
// click-outside mask, or an icon by the link its sprite stands for.
std::string Describe(Platform::GameObject* go) {
  // UITreeView::Build receives this function as a callback. The sprite name is preferred over the
  // object's name; a logo that is not in the table still gets a readable caption, "logo_abc"
  // becoming "abc link", and an object without a sprite name falls back to its own.
  auto* sprite = go->GetComponent<Platform::UISprite>();
  const std::string name = sprite ? sprite->spriteName : std::string();
  if (go->name() == "Mask" || name == "mask") return "outside the box";
  static const std::pair<const char*, const char*> links[] = {
      {"logo_fb", "Facebook link"}, {"logo_discord", "Discord link"}, {"logo_wechat", "WeChat link"},
      {"logo_aihelp", "Support"},   {"logo_generic", "icon"}};
  for (const auto& [sprite, caption] : links)
    if (name == sprite) return caption;
  if (name.rfind("logo_", 0) == 0) return name.substr(5) + " link";
  return name.empty() ? go->name() : name;
}

// What the host's stand-ins recorded since the last look: links the game
// opened, the support screen it asked for, texts it put on the clipboard.
class HostRecords {
 public:
  // The first collection is thrown away on purpose: it moves the counters past whatever was
  // recorded before this object existed, so only later events are reported.
  HostRecords() { Collect(); }
  std::vector<std::string> Collect() {
    std::vector<std::string> lines;
    const auto urls = Platform::Application::OpenedURLs();
    for (; _urls < urls.size(); ++_urls) lines.push_back("host: link recorded (not opened): " + urls[_urls]);
    const auto& support = Platform::AIHelpSupport::Recorder().Calls();
    for (; _support < support.size(); ++_support)
      if (support[_support].method == "ShowAllFAQSections")
        lines.push_back("host: support screen recorded (the FAQ sections)");
    const auto java = Platform::JavaHost::Calls();
    for (; _java < java.size(); ++_java) {
      const auto& call = java[_java];
      if (call.method != "setClipboardContent" || call.decoded.empty()) continue;
      std::string text = call.decoded[0];
      // Counted before the newlines are replaced and the text is shortened, so the figure
      // describes the whole clipboard and not the excerpt.
      const size_t characters = Platform::Utf8::Count(text);
      std::replace(text.begin(), text.end(), '\n', ' ');
      if (text.size() > 60) text = text.substr(0, 57) + "...";
      lines.push_back("host: clipboard holds " + std::to_string(characters) + " characters: " + text);
    }
    return lines;
  }

 private:
  // Index of the first record not yet looked at, one for each source. They also move past calls
  // that produce no line, and they rely on the records only growing at the end.
  size_t _urls = 0, _support = 0, _java = 0;
};

// "1.2 MB", "640 kB", "12 B".
std::string Amount(uint64_t bytes) {
  char buf[32];
  // The units are decimal: 1,234,567 bytes print as "1.2 MB" and 640,000 as "640 kB".
  if (bytes >= 1000000)
    std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / 1e6);
  else if (bytes >= 1000)
    std::snprintf(buf, sizeof buf, "%.0f kB", static_cast<double>(bytes) / 1e3);
  else
    std::snprintf(buf, sizeof buf, "%llu B", static_cast<unsigned long long>(bytes));
  return buf;
}

// A long step's figures: what the newest running transfer has received (of
// how much, when the response said), and the step's seconds.
std::string Activity(double seconds) {
  std::string figures;
  const auto& running = SorvaHybrid::HybridDataOperator::Running();
  // Walks from the back, where the newest operation stands, and passes over those without a
  // transfer. A negative expected size means that the total is unknown. With 1,200,000 of
  // 3,400,000 bytes after 12.7 seconds the result is "1.2 MB of 3.4 MB received, 12 s"; with no
  // transfer at all it is just "12 s".
  for (auto it = running.rbegin(); it != running.rend() && figures.empty(); ++it)
    if (auto t = (*it)->Transfer())
      figures = Amount(t->received) + (t->expected >= 0 ? " of " + Amount(static_cast<uint64_t>(t->expected)) : "") +
                " received, ";
  return figures + std::to_string(static_cast<int>(seconds)) + " s";
}

// The full name of a code-module component that lives in the active scene
// "InitialScene", or empty.
std::string EntryComponentInInitialScene() {
  // Compares C++ types, not names: each type of a loaded module is instantiated once to learn its
  // dynamic type, and the scene's components are then checked against that list. The match is
  // exact, so a class derived from a listed one does not count. Each call makes the instances
  // anew, and afterFrame calls this every frame it runs to the end.
  Platform::Scene* scene = Platform::SceneManager::GetActiveScene();
  if (!scene || scene->name() != kInitialScene) return {};
  std::vector<std::pair<std::type_index, std::string>> types;
  for (const auto& moduleName : Platform::HotRuntime::ModuleNames()) {
    const Platform::HotModule* m = Platform::HotRuntime::FindModule(moduleName);
    // Modules that were not loaded from bytes are left out; their components may sit in the scene
    // without proving that the downloaded code runs.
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
  // Returns the text itself, not the parsed record, because Run may still have to change one key
  // before installing it. On failure `error` is filled and `embedded` keeps the caller's value.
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
  // Parsed a second time as plain JSON because the server list is tested by key below. The false
  // argument turns exceptions off: bad input gives a value that is not an object and is refused by
  // the next test.
  auto json = nlohmann::ordered_json::parse(*text, nullptr, false);
  if (!record || !json.is_object()) {
    error = (o.configFile.empty() ? std::string("RuntimeData") : o.configFile) + " is not a build configuration record";
    return std::nullopt;
  }
  // A missing key, a value that is not an array and an empty array all count as "no server
  // listed".
  embedded = !json.contains("_serverSSOUrls") || !json["_serverSSOUrls"].is_array() ||
             json["_serverSSOUrls"].empty();
  return text;
}

// Whether a file can be made in `dir`: a probe file is created and removed.
bool Writable(const std::string& dir, std::string& why) {
  std::string probe = (fs::path(dir) / ".sorva-write-probe-XXXXXX").string();
  // mkstemp writes the chosen name over the X's in place, which is why the string must be mutable
  // and why the unlink below removes the right file. A unique name also keeps the probe from
  // touching an existing file.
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
  // An empty variable counts as unset, and a relative XDG_DATA_HOME is passed over. With neither
  // variable usable the data goes below the current folder.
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

// Every setup failure returns 2 before the first frame. After that the result is exitCode, which
// the lambdas set while the loop runs and the code behind the loop completes.
int PlayerApp::Run() {
  auto setupError = [](const std::string& why) {
    std::fprintf(stderr, "sorva_player: %s\n", why.c_str());
    return 2;
  };
  // Passing an error code selects the overloads that do not throw, so a path that cannot be
  // examined is reported like a missing one.
  std::error_code ec;
  if (!fs::is_directory(_o.resourcesDir, ec)) return setupError("no resources folder " + _o.resourcesDir);
  if (!fs::is_regular_file(fs::path(_o.packageDir) / "__svxm", ec))
    return setupError("the package folder " + _o.packageDir + " holds no __svxm (make one with svxpack)");
  // The folder has to exist before the write probe, which creates a file in it.
  if (!Platform::FileUtil::MakeDirs(_o.dataDir)) return setupError("cannot create the data folder " + _o.dataDir);
  if (std::string why; !Writable(_o.dataDir, why))
    return setupError("the data folder " + _o.dataDir + " cannot be written: " + why);

  // The resources folder must be set before the key check, the configuration and the start scene
  // below, which are all read from the resources.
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
  // Shared ownership, because the log callback captures a copy: the file stays open for as long as
  // either this variable or the callback lives. The deleter tests for null since a failed fopen
  // also hands it a null pointer.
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
    // Without a log file the callback still exists and drops each line. The flush after every line
    // lets the log be followed while the player runs.
    dev.log = [serverLog](const std::string& line) {
      if (!serverLog) return;
      std::fprintf(serverLog.get(), "%s\n", line.c_str());
      std::fflush(serverLog.get());
    };
    server = std::make_unique<SorvaDev::DevServer>(dev);
    if (!server->Running()) return setupError("embedded server: " + server->Error());
    // The address is known only once the server runs, so the configuration is completed here and
    // not in BuildConfiguration. The ordered JSON type keeps the other keys in their places, and
    // the new list holds this one server alone.
    auto json = nlohmann::ordered_json::parse(*config);
    json["_serverSSOUrls"] = {server->SsoBaseUrl()};
    config = json.dump(2);
  }
  // Must follow the change to the server list and come before the scene load, so that the start-up
  // finds the finished configuration under this name.
  Platform::Resources::Install("RuntimeData", *config);

  Platform::UIToolkit::RegisterComponents();
  Platform::Camera::RegisterComponent();
  SorvaHybrid::HybridUISetup::Install();
  SorvaHybrid::HybridStart::RegisterComponent();
  Common_RenderFeature::RegisterComponents();  // the camera effects, and the UI cameras' mirror

  auto startScene = Platform::Resources::LoadBytes("StartScene");
  if (!startScene) return setupError("the resources hold no StartScene");
  // The list has one entry, which makes index 0 in the LoadSceneAsync call below the start scene.
  Platform::SceneManager::SetBuildList({{"StartScene", *startScene}});

  // Both ends must be terminals: with input or output redirected, the screen prints plain lines
  // and the keyboard returns no keys.
  const bool terminal = isatty(STDOUT_FILENO) && isatty(STDIN_FILENO) && !_o.plain;
  Platform::Console::StartCapture();
  // Echo is off because captured lines reach the user through afterFrame and the screen's log;
  // printed directly they would land in the middle of the drawn frame.
  Platform::Console::SetEcho(false);
  // Declared before the screen, so it is destroyed after it: the cursor comes back first, then the
  // terminal settings. This also covers the early return when the scene does not load.
  Keyboard keyboard(terminal);
  TerminalScreen screen(stdout, terminal);
  HostRecords host;
  if (embedded) screen.Line("embedded server: SSO " + server->SsoBaseUrl() + ", content " + server->CdnBaseUrl());
  screen.Line("data folder: " + _o.dataDir);

  Platform::Player player(std::make_unique<Platform::RealClock>());
  auto load = Platform::SceneManager::LoadSceneAsync(0);
  if (!load) return setupError("the start scene does not load");

  // Negative while the start-up is undecided, 0 once the initial scene has started, 1 when it
  // ended elsewhere. Tests for `exitCode < 0` below therefore mean "still starting up", and with
  // the stay option the loop goes on at 0.
  int exitCode = -1;
  std::string verdict;
  bool quitKey = false;
  size_t consoleShown = 0;
  std::string entry;
  int entrySeen = 0;
  // Text of the box whose pause is running, and empty when none is; boxSince holds the moment it
  // was first seen.
  std::string waitingBox;
  double boxSince = 0;
  int autoPresses = 0;
  std::vector<float> progress;
  const auto began = std::chrono::steady_clock::now();
  auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(); };
  // Start of the current step on the clock above. A new progress value or a click moves it, and
  // the seconds shown beside the step count from here.
  double stageSince = 0;
  std::string digits;                    // a number typed so far
  // A handle and not a pointer, since the game may destroy the input between two frames; type
  // checks it before each key.
  Platform::Handle<Platform::GameObject> editing;  // the input that takes the typing
  std::string editingCaption, editingBefore;

  // Numbers count from 1, as on the screen. A number out of range or an object that has gone since
  // the view was built is ignored. An input is not clicked: it only becomes the target of the
  // following keys, with its old value kept for Esc. Keyboard and automatic answers both come
  // through here.
  auto press = [&](const Platform::UITreeView& view, size_t number) {
    if (number < 1 || number > view.controls.size()) return;
    const auto& control = view.controls[number - 1];
    Platform::GameObject* go = control.object.Get();
    if (!go) return;
    const std::string label = "(" + std::to_string(number) + ") " + control.caption;
    if (control.kind == Platform::UITreeView::Kind::Input) {
      auto* input = go->GetComponent<Platform::UIInput>();
      if (!input) return;
      editing = control.object;
      editingCaption = label;
      editingBefore = input->value();
      screen.Line("typing into " + label);
      return;
    }
    screen.Line("choice: " + label);
    Platform::UIEvents::Click(go);
    stageSince = seconds();
  };
  // The typing while an input has it: Enter keeps the text, Esc restores it.
  auto type = [&](const Key& key) {
    // If the input has disappeared, typing mode ends and this key is dropped; the next ones work
    // as commands again.
    auto* input = editing ? editing->GetComponent<Platform::UIInput>() : nullptr;
    if (!input) {
      editing = {};
      return;
    }
    if (key.kind == Key::Enter || key.kind == Key::Escape) {
      // Restored before the line is printed, so the screen reports the value that really stays.
      // Only Enter submits it.
      if (key.kind == Key::Escape) input->SetValue(editingBefore);
      screen.Line("typed into " + editingCaption + ": " + (input->value().empty() ? "(empty)" : input->value()));
      if (key.kind == Key::Enter) input->Submit();
      editing = {};
    } else if (key.kind == Key::Backspace) {
      // Removes one whole character: continuation bytes (10xxxxxx) go first, then the lead byte.
      // For "é", stored as C3 A9, the loop takes A9 and the final pop_back takes C3.
      std::string v = input->value();
      while (!v.empty() && (static_cast<unsigned char>(v.back()) & 0xC0) == 0x80) v.pop_back();
      if (!v.empty()) v.pop_back();
      input->SetValue(v);
    } else if (key.kind == Key::Char) {
      input->Type(key.text);
    }
  };
  // The run ends because the game asked to quit: say so, and what it opens.
  auto gameQuit = [&] {
    const auto urls = Platform::Application::OpenedURLs();
    // Both tests behind the frame loop look for the opening words "the game quit" to see that this
    // has already run, so they must be changed together. An exit code of 0 is kept, because the
    // start-up had succeeded by then.
    verdict = "the game quit" + (urls.empty() ? std::string(" and opens no page") : "; it would open " + urls.back());
    if (exitCode == 0) verdict += " (its initial scene had started: " + entry + ")";
    if (exitCode < 0) exitCode = 1;
  };
  auto keysLine = [&](const Platform::UITreeView& view) -> std::string {
    if (editing) return "keys: type into " + editingCaption + ", Enter done, Backspace erase, Esc undo";
    const size_t n = view.controls.size();
    if (!digits.empty()) return "keys: " + digits + "_ another digit, or Enter for (" + digits + "), Esc cancel";
    if (n == 0) return "keys: q quit";
    // TerminalScreen searches this line for ", q quit" to place its paging hint in front of it, so
    // the wording matters there too.
    return "keys: " + std::string(n == 1 ? "1" : "1-" + std::to_string(n)) + " press" +
           (n >= 10 ? " (Enter ends a number)" : "") + ", q quit";
  };

  // Runs after every frame: the screen, the keys, the end conditions.
  auto afterFrame = [&]() -> bool {
    // The capture holds all lines so far; consoleShown marks how many have been passed on, so each
    // is printed once.
    auto lines = Platform::Console::Captured();
    for (; consoleShown < lines.size(); ++consoleShown) screen.Line("console: " + lines[consoleShown].text);
    for (const auto& line : host.Collect()) screen.Line(line);

    for (Platform::Scene* scene : Platform::World::Get().Scenes()) {
      if (!scene) continue;
      for (const auto& root : scene->roots())
        if (auto* driver = root->GetComponentInChildren<SorvaHybrid::HybridStart>()) {
          // A driver started again after the code was loaded (a soft
          // restart) moves no bar: the last start-up's values stay.
          auto history = driver->ProgressHistory();
          if (history.empty() || history == progress) continue;
          // A history of another length means a new step and restarts the step's clock. When no
          // driver is found, the last values stay, as nothing here clears them.
          if (history.size() != progress.size()) stageSince = seconds();
          progress = std::move(history);
        }
    }
    // This one view serves the drawing, the keys and the automatic answer of the frame, so a
    // number means the same control in all three.
    Platform::UITreeView view = Platform::UITreeView::Build(Describe);
    auto boxes = TerminalScreen::Boxes(view.text);

    ScreenState state{progress, {}, {}, {}, seconds() - stageSince, view.text, keysLine(view)};
    // Reached only with the stay option. The entry component can vanish again when the game
    // restarts itself, and the title follows that.
    if (exitCode == 0) {
      const bool inGame = !EntryComponentInInitialScene().empty();
      state.title = inGame ? "in the game" : "restarting the game";
      state.stage = inGame ? "the game runs (" + entry + ")" : "soft restart: the start scene hands over to the game";
    } else if (boxes.empty() && state.stageSeconds >= 1) {
      state.activity = Activity(state.stageSeconds);
    }
    screen.Show(state);

    if (g_stop) return true;
    if (Platform::Application::QuitRequested()) {
      gameQuit();
      return true;
    }
    // The editing test is made for each key, not for each batch: if a digit opens an input, the
    // keys read after it already go into that input. While typing, "q" is therefore an ordinary
    // letter.
    for (const Key& key : SplitKeys(keyboard.Read())) {
      if (editing) {
        type(key);
        continue;
      }
      if (key.kind == Key::Char && key.text == "q") {
        quitKey = true;
        return true;
      }
      if (key.kind == Key::Char && key.text[0] >= '0' && key.text[0] <= '9') {
        digits += key.text;
        // A number is pressed as soon as no further digit could fit. With 12 controls, "2" is
        // pressed at once (20 > 12), while "1" waits, since 10 to 12 are possible, until another
        // digit or Enter comes. Numbers that are 0 or too large are dropped, which also keeps the
        // digits short enough for stoul.
        const size_t number = std::stoul(digits), count = view.controls.size();
        if (number == 0 || number > count) {
          screen.Line("no control (" + digits + ") on the screen");
          digits.clear();
        } else if (number * 10 > count) {
          digits.clear();
          press(view, number);
        }
      } else if (key.kind == Key::Enter && !digits.empty()) {
        const size_t number = std::stoul(digits);
        digits.clear();
        press(view, number);
      } else if (key.kind == Key::Escape) {
        digits.clear();
      } else if (key.kind == Key::Backspace && !digits.empty()) {
        digits.pop_back();
      } else if ((key.kind == Key::Char && key.text == " ") || key.kind == Key::PageDown) {
        screen.NextPage();
      } else if (key.kind == Key::PageUp) {
        screen.PreviousPage();
      }
    }
    // Answer boxes by themselves: TryAgain after a pause; a box without it ends the run.
    // Only the start-up's boxes: once the game runs, its dialogs wait for a person.
    if (_o.autoAnswer && !boxes.empty() && exitCode < 0) {
      // A changed text counts as a new box and starts the pause again. Only the last box of the
      // view is timed and answered.
      if (waitingBox != boxes.back()) {
        waitingBox = boxes.back();
        boxSince = seconds();
      } else if (seconds() - boxSince >= _o.autoDelay) {
        // Looked up in the language in use, because the comparison is with the caption shown on
        // the button.
        const std::string tryAgain = SorvaHybrid::Multilanguage::GetString("TryAgain");
        size_t number = 0;
        // Searched from the end, so that among several buttons with this caption the last one is
        // taken, in line with the last box. The result counts from 1; 0 means not found.
        for (size_t i = view.controls.size(); i > 0 && !number; --i)
          if (view.controls[i - 1].caption == tryAgain) number = i;
        if (!number) {
          exitCode = 1;
          verdict = "the start-up stopped at a box that offers no \"" + tryAgain + "\": " + waitingBox;
          return true;
        }
        // Counted before the press: with autoTries at 10, ten presses go through and the eleventh
        // attempt ends the run.
        if (++autoPresses > _o.autoTries) {
          exitCode = 1;
          verdict = "gave up after " + std::to_string(_o.autoTries) + " answers \"" + tryAgain + "\": " + waitingBox;
          return true;
        }
        press(view, number);
        // Forgetting the box makes it count as new in the next frame, so one that stays or returns
        // gets the full pause again before another press.
        waitingBox.clear();
      }
    } else {
      waitingBox.clear();
    }

    // Done once a code-module component has lived through a frame of the initial scene.
    std::string found = EntryComponentInInitialScene();
    // Counts frames in a row: the first sighting gives 1, the next 2, and a frame without the
    // component sets it back to 0. Leaving the scene too early therefore does not pass as a start.
    entrySeen = found.empty() ? 0 : entrySeen + 1;
    if (entrySeen >= 2 && exitCode < 0) {
      entry = found;
      exitCode = 0;
      verdict = "initial scene entered: " + entry + " started";
      if (!_o.stay) return true;
      screen.Line(verdict + "; staying until q");
    }
    // Applies to the start-up only; after the initial scene has been entered, a staying player has
    // no time limit.
    if (_o.timeout > 0 && seconds() > _o.timeout && exitCode < 0) {
      exitCode = 1;
      verdict = "no initial scene after " + std::to_string(static_cast<int>(_o.timeout)) + " s (at \"" +
                StageName(progress) + "\")";
      return true;
    }
    return false;
  };

  player.Run(afterFrame, _o.fps);
  // Picks up what was recorded after the last collection inside the loop, for example a link
  // opened just before quitting.
  for (const auto& line : host.Collect()) screen.Line(line);
  // The frame loop also ends by itself when the game asks to quit.
  if (!g_stop && !quitKey && Platform::Application::QuitRequested() && verdict.rfind("the game quit", 0) != 0)
    gameQuit();
  if (exitCode == 0 && (quitKey || g_stop) && verdict.rfind("the game quit", 0) != 0)
    verdict += quitKey ? "; then you quit with q" : "; then stopped by Ctrl-C";
  // Still undecided here means that the user ended the start-up. 130 is the shell's usual code for
  // an end by Ctrl-C (128 plus signal 2), and the q key shares it.
  if (exitCode < 0) {
    exitCode = 130;
    verdict = std::string(quitKey ? "you quit with q" : "interrupted by Ctrl-C") + " during the start-up (at \"" +
              StageName(progress) + "\"); data files are only ever replaced whole, so nothing is half-written";
  }
  screen.Finish(std::string(exitCode == 0 ? "done: " : "stopped: ") + verdict);
  // On a terminal the screen has just printed the verdict. With redirected output it is repeated
  // on standard error, so a script sees the reason there.
  if (exitCode != 0 && !terminal) std::fprintf(stderr, "sorva_player: %s\n", verdict.c_str());
  Platform::Console::StopCapture();
  if (server) server->Stop();
  return exitCode;
}

}  // namespace SorvaPlayer
