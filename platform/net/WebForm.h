#pragma once
// A URL-encoded form: named fields sent in the order they were added.
#include <string>
#include <utility>
#include <vector>

namespace Platform {

class WebForm {
 public:
  void AddField(std::string name, std::string value);
  const std::vector<std::pair<std::string, std::string>>& Fields() const { return _fields; }
  // "name=value&..." with everything but unreserved characters percent-encoded.
  std::string Encode() const;

  static std::string Escape(std::string_view text);

 private:
  std::vector<std::pair<std::string, std::string>> _fields;
};

}  // namespace Platform
