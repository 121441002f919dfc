#include "ui/DialogSettings.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/engine/Application.h"
#include "platform/engine/Console.h"
#include "platform/engine/Resources.h"

namespace SorvaHot {
namespace {

struct Values {
  std::map<std::string, std::string> pages;
  std::string referral;
};

std::mutex g_mutex;
std::optional<Values> g_values;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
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
  return v;
}

Values Get() {
  std::lock_guard lock(g_mutex);
  if (!g_values) g_values = Load();
  return *g_values;
}

// The scheme a link would open with, lower case, or "" when it has none.
// URL parsers drop leading spaces and control characters and tabs and line
// breaks inside, and a scheme never holds "%", so all of these are taken out
// (escapes decoded first) before the scheme is compared: "\tJava\nScript:"
// and "%20javascript:" both read as "javascript".
std::string SchemeOf(std::string_view url) {
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos) return {};
  std::string decoded;
  for (size_t i = 0; i < colon; ++i) {
    if (url[i] == '%' && i + 2 < colon && std::isxdigit(static_cast<unsigned char>(url[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(url[i + 2]))) {
      decoded += static_cast<char>(std::stoi(std::string(url.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      decoded += url[i];
    }
  }
  std::string scheme;
  for (unsigned char c : decoded)
    if (c > 0x20 && c != 0x7f) scheme += static_cast<char>(c);
  return Lower(std::move(scheme));
}

// Schemes that run script in a browser or read the device's own files.
constexpr std::string_view _REFUSED_SCHEMES[] = {"javascript", "vbscript", "data", "file", "content"};

}  // namespace

std::string DialogSettings::ReinstallPage(const std::string& channel) {
  Values v = Get();
  auto it = v.pages.find(channel);
  return it != v.pages.end() ? it->second : v.referral;
}

bool DialogSettings::MayOpenLink(std::string_view url) {
  const std::string scheme = SchemeOf(url);
  return std::find(std::begin(_REFUSED_SCHEMES), std::end(_REFUSED_SCHEMES), scheme) == std::end(_REFUSED_SCHEMES);
}

bool DialogSettings::OpenLink(const std::string& url) {
  if (!MayOpenLink(url)) {
    Platform::Console::Warning("link not opened: its scheme runs script or reads local files");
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
