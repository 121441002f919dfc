#include "ui/DialogSettings.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "base/RuntimeData.h"
#include "platform/engine/Application.h"
#include "platform/engine/Console.h"
#include "platform/engine/Resources.h"

namespace SorvaHot {
namespace {

struct Values {
  std::map<std::string, std::string> pages;
  std::string referral;
  std::vector<std::string> schemes;
};

std::mutex g_mutex;
std::optional<Values> g_values;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// "Sorva://" or "sorva:" -> "sorva".
std::string BareScheme(std::string s) {
  if (auto colon = s.find(':'); colon != std::string::npos) s.resize(colon);
  return Lower(std::move(s));
}

Values Load() {
  Values v;
  auto bytes = Platform::Resources::LoadBytes("DialogSettings");
  if (!bytes) return v;
  auto j = nlohmann::json::parse(*bytes, nullptr, false);
  if (!j.is_object()) {
    Platform::Console::Error("DialogSettings is not a JSON object");
    return v;
  }
  if (auto it = j.find("_reinstallPages"); it != j.end() && it->is_object())
    for (auto& [channel, page] : it->items())
      if (page.is_string()) v.pages[channel] = page.get<std::string>();
  if (auto it = j.find("_reinstallReferral"); it != j.end() && it->is_string()) v.referral = it->get<std::string>();
  if (auto it = j.find("_deeplinkSchemes"); it != j.end() && it->is_array())
    for (auto& s : *it)
      if (s.is_string() && !BareScheme(s.get<std::string>()).empty()) v.schemes.push_back(BareScheme(s.get<std::string>()));
  return v;
}

Values Get() {
  std::lock_guard lock(g_mutex);
  if (!g_values) g_values = Load();
  return *g_values;
}

// The scheme of an absolute URL (RFC 3986: a letter, then letters, digits,
// "+", "-" or "."), lower case; "" when the text has none.
std::string SchemeOf(std::string_view url) {
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  if (!std::isalpha(static_cast<unsigned char>(url[0]))) return {};
  for (size_t i = 1; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
  }
  return Lower(std::string(url.substr(0, colon)));
}

}  // namespace

std::string DialogSettings::ReinstallPage(const std::string& channel) {
  Values v = Get();
  auto it = v.pages.find(channel);
  return it != v.pages.end() ? it->second : v.referral;
}

std::vector<std::string> DialogSettings::DeeplinkSchemes() {
  std::vector<std::string> schemes = Get().schemes;
  const std::string own = BareScheme(SorvaBuild::RuntimeData::DeeplinkUrlScheme());
  if (!own.empty() && std::find(schemes.begin(), schemes.end(), own) == schemes.end()) schemes.push_back(own);
  return schemes;
}

bool DialogSettings::MayOpenLink(std::string_view url) {
  // Control characters and spaces never belong in a link that is opened.
  for (unsigned char c : url)
    if (c < 0x21 || c == 0x7f) return false;
  const std::string scheme = SchemeOf(url);
  if (scheme.empty()) return false;
  if (scheme == "http" || scheme == "https") return url.substr(scheme.size() + 1).starts_with("//") && url.size() > scheme.size() + 3;
  const auto schemes = DeeplinkSchemes();
  return std::find(schemes.begin(), schemes.end(), scheme) != schemes.end();
}

bool DialogSettings::OpenLink(const std::string& url) {
  if (!MayOpenLink(url)) {
    Platform::Console::Warning("link not opened: only http, https and the game's own deep links open");
    return false;
  }
  Platform::Application::OpenURL(url);
  return true;
}

void DialogSettings::Unload() {
  std::lock_guard lock(g_mutex);
  g_values.reset();
}

}  // namespace SorvaHot
