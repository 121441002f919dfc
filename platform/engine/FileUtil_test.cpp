#include "platform/engine/FileUtil.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <vector>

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

// A child that creates `path` and holds it locked, as a writer does, until
// it is killed; returns its pid once the lock is held.
pid_t HoldLockedInChild(const std::string& path) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const char ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 1 : 0;
    (void)!::write(ready[1], &ok, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char ok = 0;
  const bool held = ::read(ready[0], &ok, 1) == 1 && ok == 1;
  ::close(ready[0]);
  return held ? pid : -1;
}

void Kill(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// A temporary goes once no writer holds its lock, whatever process now has
// the pid in its name (none, this one, init); one whose writer holds the
// lock stays, in this process or another, and so does every entry whose
// name is not a temporary's, or that is not a file. A writer killed holding
// its lock leaves a temporary that goes.
TEST(FileUtil, TemporariesGoOnceNoWriterHoldsTheirLock) {
  const fs::path dir = fs::path(testing::TempDir()) / ("sorva_fileutil_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string target = (dir / "prefs.json").string();
  const std::string dead = std::to_string(DeadPid()), self = std::to_string(::getpid());
  const std::vector<std::string> unlocked = {"prefs.json.tmp." + dead, "prefs.json.tmp." + dead + ".3",
                                             "prefs.json.tmp." + self + ".7", "prefs.json.tmp.1"};
  const std::vector<std::string> kept = {"prefs.json.tmp.x", "prefs.json.tmp." + dead + ".",
                                         "other.json.tmp." + dead, "prefs.json.tmp." + dead + "a"};
  for (const auto& n : unlocked) std::ofstream(dir / n) << "torn";
  for (const auto& n : kept) std::ofstream(dir / n) << "keep";
  fs::create_directories(dir / ("prefs.json.tmp." + dead + ".4"));

  const std::string killedName = "prefs.json.tmp." + dead + ".5", heldName = "prefs.json.tmp." + dead + ".6";
  const pid_t killed = HoldLockedInChild((dir / killedName).string());
  const pid_t holder = HoldLockedInChild((dir / heldName).string());
  ASSERT_GT(killed, 0);
  ASSERT_GT(holder, 0);
  Kill(killed);
  FileUtil::LockedTemporary mine = FileUtil::LockedTemporary::Create(target);
  ASSERT_TRUE(mine.Valid());
  EXPECT_EQ(fs::path(mine.Path()).filename().string().rfind("prefs.json.tmp." + self + ".", 0), 0u) << mine.Path();

  ASSERT_TRUE(FileUtil::WriteAtomic(target, "{}"));
  EXPECT_EQ(FileUtil::ReadAll(target).value_or(""), "{}");
  for (const auto& n : unlocked) EXPECT_FALSE(fs::exists(dir / n)) << n;
  EXPECT_FALSE(fs::exists(dir / killedName));
  for (const auto& n : kept) EXPECT_TRUE(fs::exists(dir / n)) << n;
  EXPECT_TRUE(fs::is_directory(dir / ("prefs.json.tmp." + dead + ".4")));
  EXPECT_TRUE(fs::exists(dir / heldName));
  EXPECT_TRUE(fs::exists(mine.Path()));
  EXPECT_EQ(FileUtil::RemoveStaleTemporaries(target), 0);

  // Let go, both are left over.
  Kill(holder);
  const std::string minePath = mine.Path();
  mine.Close();
  EXPECT_EQ(FileUtil::RemoveStaleTemporaries(target), 2);
  EXPECT_FALSE(fs::exists(dir / heldName));
  EXPECT_FALSE(fs::exists(minePath));
  fs::remove_all(dir);
}

// A locked temporary is renamed into place or discarded, and either way
// nothing is left beside the target.
TEST(FileUtil, LockedTemporaryIsRenamedOrDiscarded) {
  const fs::path dir = fs::path(testing::TempDir()) / ("sorva_fileutil_rename_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string target = (dir / "f").string();
  {
    auto t = FileUtil::LockedTemporary::Create(target);
    ASSERT_TRUE(t.Valid());
    ASSERT_EQ(::write(t.Fd(), "new", 3), 3);
    EXPECT_TRUE(t.RenameOver(target));
    EXPECT_FALSE(t.Valid());
  }
  EXPECT_EQ(FileUtil::ReadAll(target), "new");
  {
    auto t = FileUtil::LockedTemporary::Create(target);
    ASSERT_TRUE(t.Valid());
    t.Discard();
  }
  std::string error;
  EXPECT_FALSE(FileUtil::LockedTemporary::Create((dir / "no-folder" / "f").string(), 0644, &error).Valid());
  EXPECT_NE(error.find("open"), std::string::npos) << error;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"f"});
  fs::remove_all(dir);
}

}  // namespace
}  // namespace Platform
