/*
 * Keeps the preferences as one JSON object in memory and writes it back whole. Getters and setters
 * take g_mutex and then call EnsureLoaded, so the first access reads the file. Changes only mark
 * the store dirty; Save writes it, and SaveIfChanged skips the write when nothing is dirty.
 */
#include "platform/engine/PlayerPrefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/engine/Application.h"
#include "platform/engine/Console.h"
#include "platform/engine/FileUtil.h"

namespace Platform {
namespace {
std::mutex g_mutex;
bool g_loaded = false;
bool g_dirty = false;
nlohmann::json g_store = nlohmann::json::object();

// The caller must hold g_mutex. The file is tried once; a missing one leaves an empty store until
// Reload.
void EnsureLoaded() {
  if (g_loaded) return;
  g_loaded = true;
  g_store = nlohmann::json::object();
  // What a writer killed while saving left beside the file goes now, not
  // only at the next save, which a launch may never make.
  FileUtil::RemoveStaleTemporaries(PlayerPrefs::FilePath());
  auto text = FileUtil::ReadAll(PlayerPrefs::FilePath());
  if (!text) return;
  // With exceptions off, bad text gives a discarded value, which takes the same path as valid JSON
  // that is not an object, such as [1].
  auto parsed = nlohmann::json::parse(*text, nullptr, false);
  if (parsed.is_object()) {
    g_store = std::move(parsed);
  } else {
    Console::Warning("PlayerPrefs: stored preferences do not parse; starting empty");
  }
}
}  // namespace

std::string PlayerPrefs::FilePath() { return Application::persistentDataPath() + "/prefs.json"; }

int PlayerPrefs::GetInt(const std::string& key, int def) {
  std::lock_guard lock(g_mutex);
  EnsureLoaded();
  auto it = g_store.find(key);
  // A stored 5.0 is a float to the JSON library, so it also reads as def.
  if (it == g_store.end() || !it->is_number_integer()) return def;
  return it->get<int>();
}
void PlayerPrefs::SetInt(const std::string& key, int value) {
  std::lock_guard lock(g_mutex);
  EnsureLoaded();
  g_store[key] = value;
  g_dirty = true;
}
std::string PlayerPrefs::GetString(const std::string& key, const std::string& def) {
  std::lock_guard lock(g_mutex);
  EnsureLoaded();
  auto it = g_store.find(key);
  if (it == g_store.end() || !it->is_string()) return def;
  return it->get<std::string>();
}
void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
  std::lock_guard lock(g_mutex);
  EnsureLoaded();
  g_store[key] = value;
  g_dirty = true;
}
bool PlayerPrefs::HasKey(const std::string& key) {
  std::lock_guard lock(g_mutex);
  EnsureLoaded();
  return g_store.contains(key);
}
void PlayerPrefs::DeleteKey(const std::string& key) {
  std::lock_guard lock(g_mutex);
  EnsureLoaded();
  // Deleting an absent key erases nothing and does not cause a save.
  g_dirty |= g_store.erase(key) > 0;
}
void PlayerPrefs::DeleteAll() {
  std::lock_guard lock(g_mutex);
  EnsureLoaded();
  g_store = nlohmann::json::object();
  g_dirty = true;
}
bool PlayerPrefs::Save() {
  std::string text;
  {
    // The lock covers only the snapshot, so other threads can use the store during the disk write.
    std::lock_guard lock(g_mutex);
    EnsureLoaded();
    text = g_store.dump();
    g_dirty = false;
  }
  std::string err;
  FileUtil::MakeDirs(Application::persistentDataPath());
  if (!FileUtil::WriteAtomic(FilePath(), text, 0600, &err)) {
    Console::Error("PlayerPrefs.Save failed: " + err);
    return false;
  }
  return true;
}
bool PlayerPrefs::SaveIfChanged() {
  {
    std::lock_guard lock(g_mutex);
    // g_mutex is not recursive, so it must be released before Save locks it again.
    if (!g_dirty) return true;
  }
  return Save();
}

void PlayerPrefs::Reload() {
  std::lock_guard lock(g_mutex);
  // The old values stay in g_store until the next EnsureLoaded replaces them; unsaved changes are
  // lost.
  g_loaded = false;
  g_dirty = false;
}

}  // namespace Platform
