#include "platform/engine/FileUtil.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace Platform {
namespace {
namespace fs = std::filesystem;

// A pid whose process has ended.
pid_t DeadPid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

// A writer killed between creating its temporary and the rename leaves the
// temporary; the next write of the same file removes it, and only it.
TEST(FileUtil, WriteRemovesTemporariesOfDeadWriters) {
  const fs::path dir = fs::path(testing::TempDir()) / ("sorva_fileutil_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string dead = std::to_string(DeadPid()), self = std::to_string(::getpid());
  const std::string stale[] = {"prefs.json.tmp." + dead, "prefs.json.tmp." + dead + ".3"};
  const std::string kept[] = {"prefs.json.tmp." + self + ".7", "prefs.json.tmp.1", "prefs.json.tmp.x",
                              "prefs.json.tmp." + dead + ".", "other.json.tmp." + dead, "prefs.json.tmp." + dead + "a"};
  for (const auto& n : stale) std::ofstream(dir / n) << "torn";
  for (const auto& n : kept) std::ofstream(dir / n) << "keep";
  ASSERT_TRUE(FileUtil::WriteAtomic((dir / "prefs.json").string(), "{}"));
  EXPECT_EQ(FileUtil::ReadAll((dir / "prefs.json").string()).value_or(""), "{}");
  for (const auto& n : stale) EXPECT_FALSE(fs::exists(dir / n)) << n;
  for (const auto& n : kept) EXPECT_TRUE(fs::exists(dir / n)) << n;
  EXPECT_EQ(FileUtil::RemoveStaleTemporaries((dir / "prefs.json").string()), 0);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace Platform
