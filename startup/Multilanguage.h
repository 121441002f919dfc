#pragma once
// The start-up's own text table: one built-in text resource per language,
// "Text/" + ResName, picked by the system language, loaded once and kept
// for the process. Main thread only.
#include <map>
#include <optional>
#include <string>

namespace SorvaHybrid {

class Multilanguage {
 public:
  // "string_xx" for the current system language ("string_en" by default).
  static std::string ResName();
  // The table, loaded on first use; nullptr while no load has succeeded
  // (each call then tries again).
  static const std::map<std::string, std::string>* Dict();
  // The text of `name`, or "missing multi-language text '<name>'" when the
  // table lacks it (or is absent).
  static std::string GetString(const std::string& name);

 private:
  static std::optional<std::map<std::string, std::string>> _dict;
};

}  // namespace SorvaHybrid
