#pragma once
// The logging facade. Silent unless DEBUG is on (SetDebug); then each call
// writes one console line and, for most calls, one line to the file log
// (FileDebug). While DEBUG is off a call tests the switch and returns: the
// message is never turned into text. A message is any value with a text form
// (see ToText in Format.h) or a callable that returns one, which runs only
// when the line is written.
//
// Safe from any thread. A failure of the file log never reaches the caller:
// the file log switches itself off and the console goes on.
#include <atomic>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/Format.h"
#include "platform/engine/Console.h"
#include "platform/engine/Object.h"

namespace SorvaHot {

// Level of a file line, written into the line by its name.
enum class DebugType : std::int32_t { Debug = 1, Warning = 2, Error = 3 };
const char* DebugTypeName(DebugType type);

// The file log: "<persistent data folder>/_LOG.log", UTF-8, opened on the
// first line of the process, truncated then and started with the byte-order
// mark, so a run's log holds only that run's lines. Each line is "[<level>]<msg>"
// and a line feed, written and flushed as one step under one process-wide
// lock.
class FileDebug {
 public:
  FileDebug() = default;
  // Closes the shared file; a later line opens it again and appends.
  ~FileDebug();
  FileDebug(const FileDebug&) = delete;
  FileDebug& operator=(const FileDebug&) = delete;

  static void Log(std::string_view msg, DebugType type = DebugType::Debug);
  template <class... A>
  static void LogFormat(std::string_view format, DebugType type, const A&... args) {
    Log(Format(format, args...), type);
  }
  static std::string FILEPATH();
  // False once a failure (open, write) has switched the file log off.
  static bool Working();
};

namespace detail {
inline std::atomic<bool> g_debug{false};

template <class M>
std::string MessageText(const M& message) {
  if constexpr (std::is_invocable_v<const M&>) return ToText(message());
  else return ToText(message);
}
// Writes the console line, then (when fileLine) the file line.
void Emit(Platform::LogLevel console, std::string_view consoleText, DebugType type, std::string_view fileText,
          bool fileLine);
std::string ContentLine(const Platform::Handle<Platform::Object>& content, std::string_view message);
void EmitColoured(const char* colour, const std::string& text);
}  // namespace detail

class Logger {
 public:
  static bool DEBUG() { return detail::g_debug.load(std::memory_order_relaxed); }
  static bool Available() { return DEBUG(); }
  // On a change, writes "<color=yellow>Game Open LOG True</color>" (or False)
  // to the console only.
  static void SetDebug(bool debug);

  template <class M>
  static void Log(const M& message) {
    if (DEBUG()) Plain(Platform::LogLevel::Info, DebugType::Debug, detail::MessageText(message));
  }
  template <class M>
  static void LogWarning(const M& message) {
    if (DEBUG()) Plain(Platform::LogLevel::Warning, DebugType::Warning, detail::MessageText(message));
  }
  template <class M>
  static void LogError(const M& message) {
    if (DEBUG()) Plain(Platform::LogLevel::Error, DebugType::Error, detail::MessageText(message));
  }
  // With a scene object: the file line reads "Content: <name> Message : <msg>"
  // ("null" names an object that is missing or destroyed).
  template <class M>
  static void Log(const M& message, const Platform::Handle<Platform::Object>& content) {
    if (DEBUG()) WithContent(Platform::LogLevel::Info, DebugType::Debug, detail::MessageText(message), content);
  }
  template <class M>
  static void LogWarning(const M& message, const Platform::Handle<Platform::Object>& content) {
    if (DEBUG()) WithContent(Platform::LogLevel::Warning, DebugType::Warning, detail::MessageText(message), content);
  }
  template <class M>
  static void LogError(const M& message, const Platform::Handle<Platform::Object>& content) {
    if (DEBUG()) WithContent(Platform::LogLevel::Error, DebugType::Error, detail::MessageText(message), content);
  }
  // Console "<color=red>msg</color>" (information); the file line has no tags.
  template <class M>
  static void LogRed(const M& message) {
    if (DEBUG()) detail::EmitColoured("red", detail::MessageText(message));
  }
  template <class M>
  static void LogYellow(const M& message) {
    if (DEBUG()) detail::EmitColoured("yellow", detail::MessageText(message));
  }
  template <class M>
  static void LogBlue(const M& message) {
    if (DEBUG()) detail::EmitColoured("blue", detail::MessageText(message));
  }
  template <class M>
  static void LogGreen(const M& message) {
    if (DEBUG()) detail::EmitColoured("green", detail::MessageText(message));
  }
  template <class M>
  static void LogCyan(const M& message) {
    if (DEBUG()) detail::EmitColoured("cyan", detail::MessageText(message));
  }
  // Console only, as an error.
  static void LogException(const std::exception& e);
  static void LogException(const std::exception_ptr& e);
  // Console only, as information: the format filled with the arguments.
  template <class... A>
  static void LogFormat(std::string_view format, const A&... args) {
    if (DEBUG()) Platform::Console::Log(Format(format, args...));
  }

 private:
  static void Plain(Platform::LogLevel level, DebugType type, const std::string& text);
  static void WithContent(Platform::LogLevel level, DebugType type, const std::string& text,
                          const Platform::Handle<Platform::Object>& content);
};

}  // namespace SorvaHot
