#pragma once
// The in-memory log of the game's network failures for this process, with
// two running digests: a short one (header and URL per entry) and a
// detailed one (header, device and channel, URL and error). It leaves the
// device only through the viewer's copy button. Main thread only.
#include <string>
#include <vector>

namespace SorvaHot {

class NetworkLogCollect {
 public:
  NetworkLogCollect() = delete;

  enum class NetworkLinkType : int { SSO = 0, CDN = 1, SERVER = 2 };

  struct NetWorkErrorInfo {
    std::string commonHeader;
    std::string detailHeader;
    std::string url;
    std::string error;
    std::string AbstractMsg() const;
    std::string DetailedMsg() const;
  };

  // The response header is accepted and not recorded.
  static void AddErrorLog(NetworkLinkType type, const std::string& errStr = "Unknown", const std::string& url = "Unknown",
                          const std::string* responseHeader = nullptr);
  static void ClearOldLog();
  static std::string GetAbstractInfo();
  // The entries themselves, oldest first.
  static std::vector<NetWorkErrorInfo>& GetDetailErrors();
  // The short digest, a line break, then the detailed digest.
  static std::string GetAllErrStr();

  // "SSO", "CDN", "SERVER", or the number for any other value.
  static std::string LinkTypeName(NetworkLinkType type);
  // "M/d H:m:s.ffff" of a UTC time in 100 ns ticks since the Unix epoch.
  static std::string TimeText(long long unixTicks);
};

}  // namespace SorvaHot
