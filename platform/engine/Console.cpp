/*
 * Sends each line to stderr and, during a capture, to a list in memory. One mutex covers both, so
 * lines from several threads do not mix and the list keeps the order of output. The echo switch is
 * atomic and is changed without that mutex.
 */
#include "platform/engine/Console.h"

#include <atomic>
#include <cstdio>

namespace Platform {
namespace {
std::mutex g_mutex;
bool g_capture = false;
std::atomic<bool> g_echo{true};
std::vector<ConsoleLine>& Lines() {
  static std::vector<ConsoleLine> lines;
  return lines;
}
}  // namespace

void Console::Log(std::string_view text) { Write(LogLevel::Info, text); }
void Console::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Console::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Console::Write(LogLevel level, std::string_view text) {
  std::lock_guard lock(g_mutex);
  if (g_echo.load(std::memory_order_relaxed)) {
    const char* tag = level == LogLevel::Info ? "" : level == LogLevel::Warning ? "[warning] " : "[error] ";
    // A string_view need not end in NUL, so the length is passed along.
    std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(text.size()), text.data());
  }
  if (g_capture) Lines().push_back({level, std::string(text)});
}

void Console::StartCapture() {
  std::lock_guard lock(g_mutex);
  Lines().clear();
  g_capture = true;
}
void Console::StopCapture() {
  std::lock_guard lock(g_mutex);
  // The lines stay readable through Captured and Contains until the next StartCapture clears them.
  g_capture = false;
}
std::vector<ConsoleLine> Console::Captured() {
  std::lock_guard lock(g_mutex);
  return Lines();
}
bool Console::Contains(std::string_view fragment) {
  std::lock_guard lock(g_mutex);
  for (const auto& l : Lines())
    if (l.text.find(fragment) != std::string::npos) return true;
  return false;
}
void Console::SetEcho(bool echo) { g_echo = echo; }

}  // namespace Platform
