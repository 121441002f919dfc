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

// The byte reader gives what ReadAll gives, for files of one piece, of
// several and none, for a folder (nothing to read) and a missing file, and
// shows every byte once, in order, to the piece callback.
TEST(FileUtil, ReadAllBytesGivesWhatReadAllGives) {
  const fs::path dir = fs::path(testing::TempDir()) / ("sorva_fileutil_bytes_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "folder");
  std::string big((3u << 18) + 5, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 + i / 7);
  for (const std::string& content : {std::string(), std::string("x"), big}) {
    const std::string path = (dir / "file").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    std::string seen;
    auto bytes = FileUtil::ReadAllBytes(
        path, [&](const std::vector<uint8_t>& b, size_t from) { seen.append(b.begin() + from, b.end()); },
        [] { ADD_FAILURE() << "a file of the size fstat gave moved its buffer"; });
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), content) << content.size();
    EXPECT_EQ(seen, content) << content.size();
    EXPECT_EQ(FileUtil::ReadAll(path), content);
  }
  auto folder = FileUtil::ReadAllBytes((dir / "folder").string());
  ASSERT_TRUE(folder);
  EXPECT_TRUE(folder->empty());
  EXPECT_EQ(FileUtil::ReadAll((dir / "folder").string()), std::string());
  EXPECT_FALSE(FileUtil::ReadAllBytes((dir / "missing").string()));
  EXPECT_FALSE(FileUtil::ReadAll((dir / "missing").string()));
  fs::remove_all(dir);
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
