#pragma once
// Key-value preferences (int and string). Held in memory and written to
// "<persistent>/prefs.json" by Save() and at player shutdown, through a
// temporary file, fsync and rename: a killed process leaves the old or the
// new file, never a torn one. Safe from any thread.
#include <string>

namespace Platform {

class PlayerPrefs {
 public:
  static int GetInt(const std::string& key, int defaultValue = 0);
  static void SetInt(const std::string& key, int value);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static void SetString(const std::string& key, const std::string& value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  // Writes the store to disk; false (with a console error) when it failed.
  static bool Save();
  // Save() when something changed since the last save or load.
  static bool SaveIfChanged();
  // Drops the in-memory store so the next access reads the file again
  // (a restart in tests, or after the persistent folder changed).
  static void Reload();
  static std::string FilePath();
};

}  // namespace Platform
