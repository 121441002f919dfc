/*
 * Finds resource bytes by name, first in an in-memory map and then in a folder on disk. The map
 * and the folder path share one mutex, which LoadBytes releases before it touches the disk.
 */
#include "platform/engine/Resources.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "platform/engine/FileUtil.h"

namespace Platform {
namespace {
std::mutex g_mutex;
std::string g_folder;
std::map<std::string, std::string>& Installed() {
  static std::map<std::string, std::string> m;
  return m;
}
// Inner slashes pass, so "ui/icon" reaches a subfolder; an empty name, a leading slash or ".."
// anywhere, even in "a..b", is refused.
bool IsBareName(const std::string& name) {
  return !name.empty() && name.find("..") == std::string::npos && name.front() != '/';
}
}  // namespace

std::optional<std::string> Resources::LoadBytes(const std::string& name) {
  std::string folder;
  {
    std::lock_guard lock(g_mutex);
    auto it = Installed().find(name);
    if (it != Installed().end()) return it->second;
    folder = g_folder;
  }
  if (folder.empty() || !IsBareName(name)) return std::nullopt;
  namespace fs = std::filesystem;
  fs::path base = fs::path(folder) / name;
  std::error_code ec;
  if (fs::is_regular_file(base, ec)) return FileUtil::ReadAll(base.string());
  fs::path dir = base.parent_path();
  // The whole last component is compared, so "v1.2" finds "v1.2.txt". Only one extension is
  // dropped: "icon" does not find "icon.tar.gz".
  const std::string stem = base.filename().string();
  // A missing directory sets ec and gives an empty range, so the result is nullopt.
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (e.is_regular_file(ec) && e.path().stem().string() == stem) return FileUtil::ReadAll(e.path().string());
  }
  return std::nullopt;
}
void Resources::SetFolder(std::string folder) {
  std::lock_guard lock(g_mutex);
  g_folder = std::move(folder);
}
void Resources::Install(const std::string& name, std::string bytes) {
  std::lock_guard lock(g_mutex);
  Installed()[name] = std::move(bytes);
}
void Resources::Remove(const std::string& name) {
  std::lock_guard lock(g_mutex);
  Installed().erase(name);
}
void Resources::Clear() {
  std::lock_guard lock(g_mutex);
  Installed().clear();
  g_folder.clear();
}

}  // namespace Platform
