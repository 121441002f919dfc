/*
 * Checks that temporary names follow TMPDIR, first with an existing folder, then with a missing
 * one, where both makers must throw. Both blocks work inside one base folder made before TMPDIR
 * changes, and each block's guard restores the variable at its end.
 */
#include "testkit/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace Testkit {
namespace {

// Sets TMPDIR for one test and puts the old value back.
struct TmpdirAs {
  std::optional<std::string> old;
  explicit TmpdirAs(const std::string& dir) {
    // Copied before setenv, which may invalidate getenv's pointer; an unset variable leaves old
    // empty, so the destructor removes it again.
    if (const char* v = std::getenv("TMPDIR")) old = v;
    ::setenv("TMPDIR", dir.c_str(), 1);
  }
  ~TmpdirAs() {
    if (old)
      ::setenv("TMPDIR", old->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
};

TEST(TempFolder, MadeUnderTmpdirAndNeverFallsBackToTheSharedFolder) {
  const std::string base = MakeTempFolder("sorva-tempfolder");
  {
    // The trailing slash takes TempRoot through its trimming: "/tmp/x/" becomes "/tmp/x".
    TmpdirAs tmpdir(base + "/");
    const std::string folder = MakeTempFolder("inner");
    EXPECT_EQ(std::filesystem::path(folder).parent_path(), std::filesystem::path(base));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    const std::string file = MakeTempFile("inner-file");
    EXPECT_EQ(std::filesystem::path(file).parent_path(), std::filesystem::path(base));
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
  }
  {
    TmpdirAs tmpdir(base + "/missing");
    try {
      MakeTempFolder("nowhere");
      ADD_FAILURE() << "made a folder under a missing TMPDIR";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(base + "/missing/nowhere-"), std::string::npos) << e.what();
    }
    EXPECT_THROW(MakeTempFile("nowhere"), std::runtime_error);
  }
  std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace Testkit
