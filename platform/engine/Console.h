#pragma once
// The engine console: info, warning and error lines. Lines go to stderr and,
// while a capture is active (tests), into an in-memory list.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

enum class LogLevel { Info, Warning, Error };

struct ConsoleLine {
  LogLevel level;
  std::string text;
};

class Console {
 public:
  static void Log(std::string_view text);
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
  static void Write(LogLevel level, std::string_view text);

  // Tests: start keeping lines (clears what was kept), read them, stop.
  static void StartCapture();
  static void StopCapture();
  static std::vector<ConsoleLine> Captured();
  static bool Contains(std::string_view fragment);
  // When false, lines are not echoed to stderr (captures still record them).
  static void SetEcho(bool echo);
};

}  // namespace Platform
