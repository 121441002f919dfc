#pragma once
// Application services of the player: folders, platform facts, reachability,
// OpenURL and Quit (recorded, not performed), device model and OS text.
// Main thread, except the getters, which are safe from any thread.
#include <string>
#include <vector>

namespace Platform {

enum class RuntimePlatform { Android, IPhonePlayer, LinuxPlayer, WindowsPlayer, OSXPlayer, LinuxEditor };
enum class NetworkReachability { NotReachable = 0, ReachableViaCarrierDataNetwork = 1, ReachableViaLocalAreaNetwork = 2 };

class Application {
 public:
  static std::string persistentDataPath();
  static std::string streamingAssetsPath();  // the package folder
  static void SetPersistentDataPath(std::string path);
  static void SetStreamingAssetsPath(std::string path);

  static RuntimePlatform platform();
  static void SetPlatform(RuntimePlatform p);
  static std::string unityVersion();  // engine version text
  static void SetEngineVersion(std::string v);
  static std::string version();  // application version
  static void SetVersion(std::string v);
  static std::string systemLanguage();
  static void SetSystemLanguage(std::string lang);

  static NetworkReachability internetReachability();
  static void SetInternetReachability(NetworkReachability r);

  static void OpenURL(const std::string& url);
  static std::vector<std::string> OpenedURLs();
  static void Quit();
  static bool QuitRequested();
  // Tests: the URLs opened and the quit, in the order they were asked for
  // ("OpenURL <url>", "Quit").
  static std::vector<std::string> Requests();

  static std::string deviceModel();
  static std::string operatingSystem();
  // The family of the platform's operating system: "Windows", "MacOSX",
  // "Linux", or "Other" (the mobile platforms).
  static std::string operatingSystemFamily();
  static void SetDevice(std::string model, std::string os);

  // Back to the defaults (tests).
  static void Reset();
};

}  // namespace Platform
