#pragma once
// Build settings of the dialogs, read once from the built-in JSON resource
// "DialogSettings":
//   "_reinstallPages":    {"<channel>": "<store or download page>", ...}
//                         for the channels that have their own page;
//   "_reinstallReferral": the attribution service's referral link, opened
//                         for every other channel;
//   "_deeplinkSchemes":   URL schemes of the game's own deep links.
// A missing resource or key reads as empty. Links that downloaded content
// asks to open go through MayOpenLink.
#include <string>
#include <string_view>
#include <vector>

namespace SorvaHot {

class DialogSettings {
 public:
  // The page for the channel (compared exactly), else the referral link.
  static std::string ReinstallPage(const std::string& channel);
  // The deep-link schemes: the listed ones and RuntimeData.DeeplinkUrlScheme,
  // lower case, without ":" or "://".
  static std::vector<std::string> DeeplinkSchemes();
  // True for an absolute http or https URL, or one whose scheme is a
  // deep-link scheme; anything else (file:, javascript:, intent:, market:,
  // a bare path) could make the device do what the game never meant.
  static bool MayOpenLink(std::string_view url);
  // Application::OpenURL when MayOpenLink, else a console warning; true
  // when opened.
  static bool OpenLink(const std::string& url);
  // Forgets what was read (tests).
  static void Unload();
};

}  // namespace SorvaHot
