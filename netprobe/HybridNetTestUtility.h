#pragma once
// Static helpers of the network diagnostics: colour markup, state words and
// kind titles, the short display name of an address, the hooks looked up in
// the hot-update main code module, and the entry points that show and hide
// the diagnostics screen.
//
// HybridCDNUrls is the one piece of state the start-up's SSO query hands to
// the diagnostics: the content-delivery base addresses of the current SSO
// reply, exactly as the reply carried them (empty entries and trailing
// slashes kept). Absent until first set; process-wide, never persisted. Main
// thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "netprobe/NetTestEnums.h"

namespace Platform {
class HotType;
}

namespace SorvaHybrid {

class HybridNetTestUtility {
 public:
  HybridNetTestUtility() = delete;

  // The one shared pause of the screen's routines, in seconds.
  static constexpr double _GENERAL_SPAN = 1.0;
  static constexpr const char* StrDefault = "";
  static constexpr const char* StrTesting = "Testing ... ";
  static constexpr const char* StrInterrupt = "Interrupted";
  static constexpr const char* StrFinish = "Finished!";
  static constexpr const char* StrNoData = "No Valid Data";

  static const std::optional<std::vector<std::string>>& HybridCDNUrls();
  // Stores the list (or none) as it is, unchecked.
  static void SetHybridCDNUrls(std::optional<std::vector<std::string>> urls);

  // The module the hooks are looked up in: a setting of the hot-update build
  // (SORVA_MAIN_MODULE at configure time), replaceable for tests.
  static const std::string& MainModule();
  static void SetMainModule(std::string name);

  // "[" + colour + "]" + str + "[-]"; a colour outside the table takes Cell's.
  static std::string GetNetColorStr(ENetStrColor cType, std::string_view str);
  // The same, appended to <out> (no allocation once <out> has room).
  static void GetNetColorStr(ENetStrColor cType, std::string_view str, std::string& out);
  // The state word in its colour; the empty text for a value outside the table.
  static std::string GetNetTestStateStr(ENetTestState state);
  static void GetNetTestStateStr(ENetTestState state, std::string& out);
  static std::string GetNetTestTypeStr(ENetTestType type);

  // Short display name of an address: the initials of its host (with a 0 for
  // a ".com", a 1 for a ".cn" host when they end in C), then the digits of
  // the first all-digit path segment; <fallback> takes the place of the
  // initials when no host is found.
  static std::string GetUrlName(std::string_view url, std::string_view fallback);

  // The class of that full name in the loaded code module dllName, or none.
  static const Platform::HotType* GetClassTypeFromDll(std::string_view dllName, std::string_view className);

  // Hooks of the main module. A missing module, class or member gives no list
  // (or does nothing); an exception of an invoked hook reaches the caller.
  static std::optional<std::vector<std::string>> GetServerCDNUrls();
  static std::optional<std::vector<std::string>> GetServerGameUrlList();
  // <action> (index, reached) is called by the hot side once per address, on
  // a thread of its choice; never when the hook is missing.
  static void StartRPCNetTest(const std::vector<std::string>& urls, std::function<void(int32_t, bool)> action);
  static void StopRPCNetTest();

  // Removes an active object named exactly "HybridUI_NetTestPanel", then
  // shows the screen of panel type <type> (an existing screen keeps its state
  // and takes the type at its next opening).
  static void ShowNetTestBtn(int32_t type);
  static void HideNetTestBtn();

 private:
  static std::optional<std::vector<std::string>> _hybridCDNUrls;
};

}  // namespace SorvaHybrid
