/*
 * Checks the logger from outside, comparing captured console lines with the bytes of the log file.
 * The fixture points the persistent data path at a temporary folder and captures the console
 * before each test body runs. The tests cover the switch, the text of both outputs, a fresh file
 * per process, whole lines from many threads, and the ways the file log switches itself off.
 * Because the file state belongs to the process, the test of separate runs forks a child for each
 * run.
 */
#include "base/Logger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <thread>

#include "base/TestTools.h"
#include "platform/engine/Application.h"
#include "platform/engine/FileUtil.h"
#include "platform/engine/Player.h"

using Platform::Console;
using Platform::LogLevel;
using SorvaHot::FileDebug;
using SorvaHot::Logger;
using SorvaTest::TempDir;

namespace {

// GoogleTest builds a new instance for each test, so each one has its own folder. The path has to
// be set before the first file line, since the logger asks for it when it opens the file.
class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Platform::Application::SetPersistentDataPath(dir.path());
    Console::SetEcho(false);
    Console::StartCapture();
  }
  std::string LogFile() const { return dir / "_LOG.log"; }
  // A missing file reads as "<no file>", so a failed comparison tells it apart from an empty one.
  std::string FileText() const { return Platform::FileUtil::ReadAll(LogFile()).value_or("<no file>"); }
  TempDir dir;
};

TEST_F(LoggerTest, SilentWhileOffAndNeverFormats) {
  bool formatted = false;
  // The flag is set only if the logger calls the lambda, which shows whether a message was built
  // while the switch is off.
  auto lazy = [&] {
    formatted = true;
    return std::string("expensive");
  };
  Logger::Log(lazy);
  Logger::LogError("e");
  Logger::LogWarning(lazy, Platform::Handle<Platform::Object>());
  Logger::LogRed("r");
  Logger::LogException(std::runtime_error("x"));
  Logger::LogFormat("{0}", 1);
  EXPECT_FALSE(formatted);
  EXPECT_TRUE(Console::Captured().empty());
  EXPECT_FALSE(std::filesystem::exists(LogFile()));
  EXPECT_FALSE(Logger::DEBUG());
  EXPECT_FALSE(Logger::Available());
}

TEST_F(LoggerTest, SetDebugAnnouncesEachChangeOnTheConsoleOnly) {
  Logger::SetDebug(true);
  // Repeats the current value, so three calls make two changes and the capture holds two lines.
  Logger::SetDebug(true);
  Logger::SetDebug(false);
  auto lines = Console::Captured();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "<color=yellow>Game Open LOG True</color>");
  EXPECT_EQ(lines[1].text, "<color=yellow>Game Open LOG False</color>");
  EXPECT_EQ(lines[0].level, LogLevel::Info);
  EXPECT_FALSE(std::filesystem::exists(LogFile()));
}

TEST_F(LoggerTest, ConsoleAndFileLinesOfEveryMethod) {
  Logger::SetDebug(true);
  // Capturing starts again after SetDebug, so that its announcement is not among the twelve lines
  // expected below.
  Console::StartCapture();
  Platform::Player player;
  auto* panel = Platform::GameObject::Create("Panel");
  Logger::Log("plain");
  Logger::LogWarning("disk full");
  Logger::LogError(404);
  Logger::Log("m", Platform::Handle<Platform::Object>(panel));
  // An empty handle has no object to name, hence "Content: null" in the file, while the console
  // line stays just "gone".
  Logger::LogError("gone", Platform::Handle<Platform::Object>());
  Logger::LogRed("a");
  Logger::LogYellow("y");
  Logger::LogBlue("b");
  Logger::LogGreen("g");
  Logger::LogCyan("c");
  Logger::LogException(std::runtime_error("boom"));
  Logger::LogFormat("{0}+{1}", 1, 2);

  const std::vector<std::pair<LogLevel, std::string>> console = {
      {LogLevel::Info, "plain"},
      {LogLevel::Warning, "disk full"},
      {LogLevel::Error, "404"},
      {LogLevel::Info, "m"},
      {LogLevel::Error, "gone"},
      {LogLevel::Info, "<color=red>a</color>"},
      {LogLevel::Info, "<color=yellow>y</color>"},
      {LogLevel::Info, "<color=blue>b</color>"},
      {LogLevel::Info, "<color=green>g</color>"},
      {LogLevel::Info, "<color=cyan>c</color>"},
      {LogLevel::Error, "boom"},
      {LogLevel::Info, "1+2"},
  };
  auto lines = Console::Captured();
  ASSERT_EQ(lines.size(), console.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].level, console[i].first) << i;
    EXPECT_EQ(lines[i].text, console[i].second) << i;
  }
  // Ten lines for twelve calls: LogException and LogFormat write to the console only. The coloured
  // calls appear here without their tags.
  EXPECT_EQ(FileText(),
            "\xEF\xBB\xBF"
            "[Debug]plain\n[Warning]disk full\n[Error]404\n"
            "[Debug]Content: Panel Message : m\n[Error]Content: null Message : gone\n"
            "[Debug]a\n[Debug]y\n[Debug]b\n[Debug]g\n[Debug]c\n");
}

// The file's bytes as xxd shows them, one hex string.
std::string XxdOf(const std::string& path) {
  // xxd -p breaks long output into several lines, so the line feeds are removed to leave one
  // string.
  std::string hex = SorvaTest::RunTool("xxd -p " + path);
  std::erase(hex, '\n');
  return hex;
}

// Runs the body in a forked process, whose changes to the logger's state do not reach the parent.
// The child ends with _exit, which skips the exit handlers and static destructors it inherited.
// Waiting for it means the file is complete when the caller reads it.
void RunChild(const std::function<void()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal fails here too, as WIFEXITED is then false.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(LoggerTest, EachRunStartsTheFileAfreshWithTheByteOrderMark) {
  if (!SorvaTest::HaveTool("xxd")) GTEST_SKIP() << "xxd is not installed";
  RunChild([] {
    Logger::SetDebug(true);
    for (int i = 0; i < 10; ++i) Logger::Log(SorvaHot::Format("first run, line number {0}", i));
  });
  // Six hexadecimal digits are the three bytes of the mark.
  EXPECT_EQ(XxdOf(LogFile()).substr(0, 6), "efbbbf");
  RunChild([] {
    Logger::SetDebug(true);
    Logger::Log("x");
    Logger::LogWarning("yz");
  });
  // Comparing the whole file shows that none of the first run's ten lines survived the second
  // run's open.
  EXPECT_EQ(XxdOf(LogFile()), "efbbbf" + SorvaTest::Hex(std::string_view("[Debug]x\n[Warning]yz\n")));
}

TEST_F(LoggerTest, LinesFromManyThreadsNeverInterleave) {
  Logger::SetDebug(true);
  constexpr int kThreads = 8, kLines = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      // The filler letter depends on the thread, 'a' for thread 0 up to 'h' for thread 7, so a
      // mixed line would match no expected text.
      for (int i = 0; i < kLines; ++i) Logger::Log(SorvaHot::Format("thread {0} line {1} {2}", t, i, std::string(40, 'a' + t)));
    });
  for (auto& th : threads) th.join();
  // Skips the three bytes of the mark, which would otherwise be part of the first line.
  std::string text = FileText().substr(3);
  std::set<std::string> seen;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) seen.insert(text.substr(start, nl - start));
  // After the loop, start is just past the last line feed; equality means no unfinished line
  // follows it.
  EXPECT_EQ(start, text.size());
  // 8 threads times 300 lines make 2400 different texts. A set drops repeats, so a duplicated or
  // lost line lowers the count.
  ASSERT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
  // Samples every 37th line, 0 to 296, which is nine for each thread.
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kLines; i += 37)
      EXPECT_TRUE(seen.count(SorvaHot::Format("[Debug]thread {0} line {1} {2}", t, i, std::string(40, 'a' + t))));
}

TEST_F(LoggerTest, AFileThatCannotBeWrittenSwitchesTheFileLogOffNotTheConsole) {
  // On Linux /dev/full can be opened, but writes to it fail with "no space left", so this reaches
  // the write failure and not the open failure.
  ASSERT_EQ(::symlink("/dev/full", LogFile().c_str()), 0);
  Logger::SetDebug(true);
  Logger::Log("one");
  Logger::Log("two");
  EXPECT_FALSE(FileDebug::Working());
  EXPECT_TRUE(Console::Contains("one"));
  EXPECT_TRUE(Console::Contains("two"));
  EXPECT_TRUE(Console::Contains("file log switched off"));
}

TEST_F(LoggerTest, AFolderThatCannotHoldTheFileSwitchesTheFileLogOff) {
  // The data path names a regular file, created on the next line, so opening anything beneath it
  // fails.
  Platform::Application::SetPersistentDataPath(dir / "not-a-folder");
  SorvaTest::WriteFile(dir / "not-a-folder", "x");
  Logger::SetDebug(true);
  Logger::LogError("still on the console");
  EXPECT_FALSE(FileDebug::Working());
  EXPECT_TRUE(Console::Contains("still on the console"));
  // The path is still reported after the file log is off, as FILEPATH does not look at that flag.
  EXPECT_EQ(FileDebug::FILEPATH(), dir / "not-a-folder/_LOG.log");
}

TEST_F(LoggerTest, FileDebugDirectly) {
  // Logger's switch is not turned on here: FileDebug does not test it and writes regardless.
  FileDebug::LogFormat("{0}={1}", SorvaHot::DebugType::Warning, "k", 2);
  {
    FileDebug closer;  // closing the shared file: the next line appends
  }
  FileDebug::Log("after");
  // One mark at the start and both lines present show that the second open neither truncated nor
  // wrote the mark again.
  EXPECT_EQ(FileText(), "\xEF\xBB\xBF[Warning]k=2\n[Debug]after\n");
}

}  // namespace
