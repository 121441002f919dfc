/*
 * Keeps the player's facts and requests in one process-wide record guarded by one mutex. Getters
 * copy a field out under the lock and setters move a value in, so callers hold no reference into
 * the record. OpenURL and Quit append to a shared request log, which is how their relative order
 * can be read back. Reset puts the whole record back to its initial values.
 */
#include "platform/engine/Application.h"

#include <atomic>
#include <mutex>

#include "platform/engine/Console.h"

namespace Platform {
namespace {
struct State {
  std::string persistent = "/tmp/sorva-persistent";
  std::string package = "/tmp/sorva-package";
  RuntimePlatform platform = RuntimePlatform::Android;
  std::string engineVersion = "2021.3.45f1";
  std::string appVersion = "1.0.0";
  std::string language = "English";
  NetworkReachability reach = NetworkReachability::ReachableViaLocalAreaNetwork;
  std::vector<std::string> urls;
  bool quit = false;
  std::vector<std::string> requests;  // "OpenURL <url>" and "Quit", in order
  std::string model = "SorvaHost";
  std::string os = "Linux";
};
std::mutex g_mutex;
// Built on first use. The reference comes back without a lock, so a caller must already hold
// g_mutex.
State& S() {
  static State s;
  return s;
}
}  // namespace

// Expands to two statements and so must be the whole function body. The result is copied before
// the guard is destroyed, hence still under the lock.
#define SORVA_GET(field) \
  std::lock_guard lock(g_mutex); \
  return S().field
#define SORVA_SET(field, v) \
  std::lock_guard lock(g_mutex); \
  S().field = std::move(v)

std::string Application::persistentDataPath() { SORVA_GET(persistent); }
std::string Application::streamingAssetsPath() { SORVA_GET(package); }
void Application::SetPersistentDataPath(std::string p) { SORVA_SET(persistent, p); }
void Application::SetStreamingAssetsPath(std::string p) { SORVA_SET(package, p); }
RuntimePlatform Application::platform() { SORVA_GET(platform); }
void Application::SetPlatform(RuntimePlatform p) { SORVA_SET(platform, p); }
std::string Application::unityVersion() { SORVA_GET(engineVersion); }
void Application::SetEngineVersion(std::string v) { SORVA_SET(engineVersion, v); }
std::string Application::version() { SORVA_GET(appVersion); }
void Application::SetVersion(std::string v) { SORVA_SET(appVersion, v); }
std::string Application::systemLanguage() { SORVA_GET(language); }
void Application::SetSystemLanguage(std::string l) { SORVA_SET(language, l); }
NetworkReachability Application::internetReachability() { SORVA_GET(reach); }
void Application::SetInternetReachability(NetworkReachability r) { SORVA_SET(reach, r); }
std::string Application::deviceModel() { SORVA_GET(model); }
std::string Application::operatingSystem() { SORVA_GET(os); }
std::string Application::operatingSystemFamily() {
  // platform() takes and releases g_mutex itself. Locking here as well would deadlock, since
  // std::mutex is not recursive.
  switch (platform()) {
    case RuntimePlatform::WindowsPlayer: return "Windows";
    case RuntimePlatform::OSXPlayer: return "MacOSX";
    case RuntimePlatform::LinuxPlayer:
    case RuntimePlatform::LinuxEditor: return "Linux";
    default: return "Other";
  }
}

void Application::SetDevice(std::string model, std::string os) {
  std::lock_guard lock(g_mutex);
  S().model = std::move(model);
  S().os = std::move(os);
}
void Application::OpenURL(const std::string& url) {
  std::lock_guard lock(g_mutex);
  S().urls.push_back(url);
  S().requests.push_back("OpenURL " + url);
}
std::vector<std::string> Application::OpenedURLs() { SORVA_GET(urls); }
void Application::Quit() {
  {
    // The inner block ends the lock before Console::Log, so g_mutex is not held while the console
    // takes its own. A second Quit leaves the flag true but adds another "Quit" entry.
    std::lock_guard lock(g_mutex);
    S().quit = true;
    S().requests.push_back("Quit");
  }
  Console::Log("Application.Quit");
}
bool Application::QuitRequested() { SORVA_GET(quit); }
std::vector<std::string> Application::Requests() { SORVA_GET(requests); }
void Application::Reset() {
  std::lock_guard lock(g_mutex);
  // Also empties the URL and request lists and clears the quit flag.
  S() = State{};
}

}  // namespace Platform
