#pragma once
// Marks where the downloaded game code may measure time; both do nothing.
#include <string_view>

class ProfileHelper {
 public:
  static void Tag(std::string_view) {}
  static void End() {}
};
