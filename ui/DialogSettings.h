#pragma once
// Build settings of the dialogs, read once from the built-in JSON resource
// "DialogSettings":
//   "_reinstallPages":    {"<channel>": "<store or download page>", ...}
//                         for the channels that have their own page;
//   "_reinstallReferral": the attribution service's referral link, opened
//                         for every other channel.
// A missing resource or key reads as empty. Links that downloaded content
// asks to open go through MayOpenLink.
#include <string>
#include <string_view>

namespace SorvaHot {

class DialogSettings {
 public:
  // The page for the channel (compared exactly), else the referral link.
  static std::string ReinstallPage(const std::string& channel);
  // False only for links whose scheme runs script or reads local files
  // (javascript:, vbscript:, data:, file:, content:; in any case, and also
  // when hidden behind leading spaces, control characters or escapes).
  // Web pages, mail, phone, store and app links all open.
  static bool MayOpenLink(std::string_view url);
  // Application::OpenURL when MayOpenLink, else a console warning; true
  // when opened.
  static bool OpenLink(const std::string& url);
  // Forgets what was read (tests).
  static void Unload();
};

}  // namespace SorvaHot
