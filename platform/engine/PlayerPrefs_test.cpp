/*
 * Checks the preference store against real files, each test in a folder of its own. The store is
 * shared by the whole process, so a test sets the data path and then calls Reload before its first
 * access. One test covers values and restarts; the other kills a saving child process again and
 * again and reads what it left.
 */
#include "platform/engine/PlayerPrefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/engine/Application.h"
#include "platform/engine/FileUtil.h"

using namespace Platform;

namespace {
// An empty folder of this process's own, removed again when the test ends.
struct FreshFolder {
  std::filesystem::path dir;
  explicit FreshFolder(const std::string& name)
      : dir(std::filesystem::path(::testing::TempDir()) / (name + std::to_string(::getpid()))) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~FreshFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string str() const { return dir.string(); }
};
}  // namespace

TEST(PlayerPrefs, TypedValuesDefaultsDeleteAndRestart) {
  const FreshFolder folder("prefs");
  Application::SetPersistentDataPath(folder.str());
  PlayerPrefs::Reload();
  EXPECT_EQ(PlayerPrefs::GetInt("n", 7), 7);
  EXPECT_EQ(PlayerPrefs::GetString("s", "d"), "d");
  PlayerPrefs::SetInt("n", 42);
  PlayerPrefs::SetString("s", "text");
  EXPECT_EQ(PlayerPrefs::GetInt("s", -1), -1);  // wrong type reads as default
  EXPECT_TRUE(PlayerPrefs::HasKey("n"));
  PlayerPrefs::DeleteKey("n");
  EXPECT_FALSE(PlayerPrefs::HasKey("n"));
  ASSERT_TRUE(PlayerPrefs::Save());
  PlayerPrefs::Reload();
  EXPECT_EQ(PlayerPrefs::GetString("s"), "text");
  EXPECT_FALSE(PlayerPrefs::HasKey("n"));
  PlayerPrefs::SetString("s", "unsaved");
  PlayerPrefs::Reload();  // a restart without Save keeps the saved state
  EXPECT_EQ(PlayerPrefs::GetString("s"), "text");
}

TEST(PlayerPrefs, KilledWriterLeavesOldOrNewStateNeverATornFile) {
  const FreshFolder folder("prefskill");
  Application::SetPersistentDataPath(folder.str());
  PlayerPrefs::Reload();
  PlayerPrefs::SetInt("gen", 0);
  PlayerPrefs::SetString("pad", std::string(64 * 1024, 'a'));
  ASSERT_TRUE(PlayerPrefs::Save());
  int lastSeen = 0;
  for (int round = 0; round < 40; ++round) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      PlayerPrefs::Reload();
      // The child never leaves this loop, so it cannot run on into the parent's checks.
      for (int g = 1;; ++g) {
        PlayerPrefs::SetInt("gen", g);
        // The pad length is tied to gen, so a mix of two states shows up: gen 1000 goes with 65536
        // + 3 bytes.
        PlayerPrefs::SetString("pad", std::string(64 * 1024 + g % 997, 'a' + g % 26));
        PlayerPrefs::Save();
      }
    }
    // The delay runs from 2 to 11 ms over seven rounds, so the kill lands at different points of a
    // save.
    usleep(2000 + (round % 7) * 1500);
    kill(pid, SIGKILL);
    int status = 0;
    // The child must be gone before the file is read, or it could still replace it.
    waitpid(pid, &status, 0);
    auto text = FileUtil::ReadAll(PlayerPrefs::FilePath());
    ASSERT_TRUE(text);
    auto j = nlohmann::json::parse(*text, nullptr, false);
    ASSERT_TRUE(j.is_object()) << "torn file in round " << round;
    const int gen = j["gen"].get<int>();
    EXPECT_GE(gen, 0);
    EXPECT_EQ(j["pad"].get<std::string>().size(), gen == 0 ? 64u * 1024 : 64u * 1024 + gen % 997);
    lastSeen = gen;
  }
  (void)lastSeen;
}
