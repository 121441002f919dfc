/*
 * Sends a log call to the console and, where asked, to one file shared by the whole process.
 * Logger methods that pass the switch go through Emit, which writes the console line first and
 * then hands the file text to FileDebug::Log. That method opens the file when needed and writes
 * through WriteAll. The file's state sits in the one FileLog returned by Shared(), and its mutex
 * must be held while that state is read or changed. A failed open or write ends in SwitchOff,
 * after which Log returns early while the console goes on.
 */
#include "base/Logger.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/engine/Application.h"

namespace SorvaHot {
namespace {

// fd is -1 whenever no file is open. With openedThisRun true and off false, that means the file
// was closed and may be reopened; neither flag ever goes back to false.
struct FileLog {
  std::mutex mutex;
  int fd = -1;
  bool openedThisRun = false;  // the truncating open has happened
  bool off = false;            // a failure switched the file log off
  std::string filePrefix;      // "" until the path is first asked for
};

FileLog& Shared() {
  static FileLog* log = new FileLog;  // outlives every thread that may log at exit
  return *log;
}

// One write may take only part of the data, so the loop drops what was taken and goes on: 10 bytes
// with 4 accepted leave 6. On false, errno still holds the cause, which callers put in their
// message.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Called with the lock held. The file log stays off for the rest of the
// process; the console says why, once.
void SwitchOff(FileLog& log, const std::string& why) {
  // Callers build the reason from errno before this runs, so the close cannot alter it.
  if (log.fd >= 0) ::close(log.fd);
  log.fd = -1;
  log.off = true;
  Platform::Console::Warning("file log switched off: " + why);
}

std::string PathLocked(FileLog& log) {
  log.filePrefix.assign(1, '/');
  return Platform::Application::persistentDataPath() + log.filePrefix + "_LOG.log";
}

bool OpenLocked(FileLog& log) {
  const std::string path = PathLocked(log);
  // Only the first open truncates. Later ones append, so lines written before a FileDebug
  // destructor closed the file are kept.
  if (!log.openedThisRun) {
    log.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log.fd < 0) {
      SwitchOff(log, path + ": " + std::strerror(errno));
      return false;
    }
    log.openedThisRun = true;
    // The mark belongs to the truncating open alone; written on a reopen it would land in the
    // middle of the file.
    if (!WriteAll(log.fd, "\xEF\xBB\xBF")) {
      SwitchOff(log, path + ": " + std::strerror(errno));
      return false;
    }
    return true;
  }
  log.fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (log.fd < 0) {
    SwitchOff(log, path + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

const char* DebugTypeName(DebugType type) {
  switch (type) {
    case DebugType::Debug: return "Debug";
    case DebugType::Warning: return "Warning";
    case DebugType::Error: return "Error";
  }
  // Reached only by a value outside the enumerators, such as one cast from 7.
  return "Debug";
}

FileDebug::~FileDebug() {
  FileLog& log = Shared();
  std::lock_guard lock(log.mutex);
  if (log.fd >= 0) ::close(log.fd);
  log.fd = -1;
}

void FileDebug::Log(std::string_view msg, DebugType type) {
  try {
    // Built before the lock is taken, so formatting in one thread does not hold up the others.
    std::string line = Format("[{0}]{1}", DebugTypeName(type), msg);
    line.push_back('\n');
    FileLog& log = Shared();
    std::lock_guard lock(log.mutex);
    // Tested before fd, because SwitchOff also leaves fd at -1 and the file would otherwise be
    // opened again.
    if (log.off) return;
    if (log.fd < 0 && !OpenLocked(log)) return;
    if (!WriteAll(log.fd, line)) SwitchOff(log, std::string("write: ") + std::strerror(errno));
  } catch (const std::exception& e) {
    // Out of memory while building the line: drop it, keep the process.
    Platform::Console::Warning(std::string("file log line dropped: ") + e.what());
  }
}

std::string FileDebug::FILEPATH() {
  FileLog& log = Shared();
  std::lock_guard lock(log.mutex);
  return PathLocked(log);
}

bool FileDebug::Working() {
  FileLog& log = Shared();
  std::lock_guard lock(log.mutex);
  return !log.off;
}

namespace detail {

void Emit(Platform::LogLevel console, std::string_view consoleText, DebugType type, std::string_view fileText,
          bool fileLine) {
  Platform::Console::Write(console, consoleText);
  if (fileLine) FileDebug::Log(fileText, type);
}

std::string ContentLine(const Platform::Handle<Platform::Object>& content, std::string_view message) {
  const Platform::Object* obj = content.Get();
  return Format("Content: {0} Message : {1}", obj ? obj->name() : std::string("null"), message);
}

void EmitColoured(const char* colour, const std::string& text) {
  Emit(Platform::LogLevel::Info, Format("<color={0}>{1}</color>", colour, text), DebugType::Debug, text, true);
}

}  // namespace detail

void Logger::SetDebug(bool debug) {
  // The exchange swaps and returns the old value in one atomic step, so when two threads set the
  // same new value only one announces it.
  if (detail::g_debug.exchange(debug) == debug) return;
  Platform::Console::Log(Format("<color=yellow>Game Open LOG {0}</color>", debug));
}

void Logger::Plain(Platform::LogLevel level, DebugType type, const std::string& text) {
  detail::Emit(level, text, type, text, true);
}

void Logger::WithContent(Platform::LogLevel level, DebugType type, const std::string& text,
                         const Platform::Handle<Platform::Object>& content) {
  detail::Emit(level, text, type, detail::ContentLine(content, text), true);
}

void Logger::LogException(const std::exception& e) {
  if (DEBUG()) Platform::Console::Error(e.what());
}

void Logger::LogException(const std::exception_ptr& e) {
  // Rethrowing an empty exception_ptr is undefined, so it is ruled out first.
  if (!DEBUG() || !e) return;
  try {
    // The stored exception can be read only by throwing it again; the second handler takes types
    // outside std::exception, such as a thrown int.
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    Platform::Console::Error(ex.what());
  } catch (...) {
    Platform::Console::Error("unknown exception");
  }
}

}  // namespace SorvaHot
