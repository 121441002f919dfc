#include "base/HybridDefines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/TestTools.h"

using SorvaHybrid::HybridDefines;

namespace {

TEST(IsFileOccupied, ByWhoHoldsTheFileOpen) {
  SorvaTest::TempDir dir;
  const std::string f = dir / "data";
  SorvaTest::WriteFile(f, "bytes");
  struct Case {
    const char* what;
    int flags;  // -1: nobody else holds it
    bool occupied;
  } cases[] = {
      {"free", -1, false},
      {"open for writing", O_WRONLY, true},
      {"open for reading and writing", O_RDWR, true},
      {"open for appending", O_WRONLY | O_APPEND, true},
      {"open for reading only", O_RDONLY, true},  // no sharing means no readers either
  };
  for (const auto& c : cases) {
    int fd = c.flags < 0 ? -1 : ::open(f.c_str(), c.flags);
    EXPECT_EQ(HybridDefines::IsFileOccupied(f), c.occupied) << c.what;
    if (fd >= 0) ::close(fd);
    EXPECT_FALSE(HybridDefines::IsFileOccupied(f)) << "after closing: " << c.what;
  }
  EXPECT_FALSE(HybridDefines::IsFileOccupied(dir / "missing"));
  EXPECT_FALSE(HybridDefines::IsFileOccupied(dir.path()));
}

TEST(IsFileOccupied, SeesAWriterInAnotherProcess) {
  SorvaTest::TempDir dir;
  const std::string f = dir / "data";
  SorvaTest::WriteFile(f, "bytes");
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    int fd = ::open(f.c_str(), O_WRONLY);
    char c = 'r';
    (void)!::write(ready[1], &c, 1);
    (void)!::read(release[0], &c, 1);
    ::close(fd);
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_TRUE(HybridDefines::IsFileOccupied(f));
  (void)!::write(release[1], &c, 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_FALSE(HybridDefines::IsFileOccupied(f));
  for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

TEST(HybridDefines, NamesAndBundleSettings) {
  EXPECT_EQ(HybridDefines::DATA_NAME, "__svxh");
  EXPECT_EQ(HybridDefines::MANIFEST_NAME, "__svxm");
  EXPECT_EQ(HybridDefines::INITIAL_BUNDLE_NAME, "hybrid_initial");
  EXPECT_EQ(ABEncrypt::Defines::HEAD_LENGTH, 34);
  EXPECT_EQ(ABEncrypt::Defines::Offset, 0u);
  EXPECT_FALSE(ABEncrypt::Defines::Enabled());
}

}  // namespace
