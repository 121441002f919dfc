#pragma once
// Built-in resources, read by bare name (no extension): a folder set by the
// player, or an in-memory map installed by tests. Installed entries win.
#include <optional>
#include <string>

namespace Platform {

class Resources {
 public:
  // The bytes of the built-in resource <name>: "<folder>/<name>" or
  // "<folder>/<name>.<any extension>"; nullopt when there is none.
  static std::optional<std::string> LoadBytes(const std::string& name);
  static void SetFolder(std::string folder);
  static void Install(const std::string& name, std::string bytes);
  static void Remove(const std::string& name);
  static void Clear();  // forget installed entries and the folder
};

}  // namespace Platform
