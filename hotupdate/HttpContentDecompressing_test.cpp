#include "hotupdate/HttpContentDecompressing.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "hotupdate/HotupdateTestSupport.h"
#include "testkit/AddressLimit.h"

namespace {

using SorvaHot::Network::HttpContentDecompressing;
using namespace SorvaHotTest;

Bytes Gzip(const Bytes& plain, const TempDir& dir) {
  WriteFile(dir / "plain", plain);
  EXPECT_EQ(RunTool("gzip -c -9 " + dir / "plain" + " > " + dir / "plain.gz"), 0);
  return ReadFile(dir / "plain.gz");
}

TEST(HttpContentDecompressing, DecodesWhatGzipWrote) {
  if (!HaveTool("gzip")) GTEST_SKIP() << "gzip not installed";
  TempDir dir;
  for (const Bytes& plain : {Bytes{}, Bytes{'h', 'i'}, CodeLike(300000, 1), Random(200000, 2)}) {
    Bytes gz = Gzip(plain, dir);
    EXPECT_TRUE(HttpContentDecompressing::DecompressGzip(gz) == plain) << plain.size();
  }
  // Two members back to back read as their joined contents, as gunzip does.
  Bytes a = Gzip({'a', 'b'}, dir), b = Gzip({'c'}, dir);
  a.insert(a.end(), b.begin(), b.end());
  EXPECT_EQ(HttpContentDecompressing::DecompressGzip(a), (Bytes{'a', 'b', 'c'}));
}

TEST(HttpContentDecompressing, RefusesWhatIsNotWholeGzip) {
  if (!HaveTool("gzip")) GTEST_SKIP() << "gzip not installed";
  TempDir dir;
  Bytes gz = Gzip(CodeLike(100000, 3), dir);
  Bytes cut(gz.begin(), gz.end() - 10), damaged = gz;
  damaged[damaged.size() / 2] ^= 0xFF;
  Bytes badCrc = gz;
  badCrc[badCrc.size() - 6] ^= 0x01;
  std::string text = "plain text, not gzip";
  const Bytes cases[] = {{}, Bytes(text.begin(), text.end()), cut, damaged, badCrc};
  for (const auto& c : cases) EXPECT_THROW(HttpContentDecompressing::DecompressGzip(c), std::runtime_error);
}

TEST(HttpContentDecompressing, StopsAtTheOutputLimit) {
  if (!HaveTool("gzip")) GTEST_SKIP() << "gzip not installed";
  TempDir dir;
  const Bytes plain(1 << 20, 'z');
  const Bytes gz = Gzip(plain, dir);  // about 1 KiB claiming 1 MiB
  EXPECT_EQ(HttpContentDecompressing::DecompressGzip(gz, plain.size()), plain);  // exactly at the limit
  EXPECT_THROW(HttpContentDecompressing::DecompressGzip(gz, plain.size() - 1), std::runtime_error);
  // The default limit holds too: 80 MiB of zeros in about 80 KiB.
  EXPECT_EQ(RunTool("head -c 83886080 /dev/zero | gzip -c -9 > " + dir / "bomb.gz"), 0);
  EXPECT_THROW(HttpContentDecompressing::DecompressGzip(ReadFile(dir / "bomb.gz")), std::runtime_error);
}

// A bomb of 256 MiB of zeros under a 4 MiB limit fails in a process that may
// map only 64 MiB more: output stops growing at the caller's limit.
TEST(HttpContentDecompressing, BombFitsASmallAddressSpace) {
  SORVA_SKIP_WITHOUT_ADDRESS_LIMIT();
  if (!HaveTool("gzip")) GTEST_SKIP() << "gzip not installed";
  TempDir dir;
  ASSERT_EQ(RunTool("head -c 268435456 /dev/zero | gzip -c -1 > " + dir / "bomb.gz"), 0);
  const Bytes bomb = ReadFile(dir / "bomb.gz");
  auto outcome = Testkit::RunUnderAddressLimit(64u << 20, [&] {
    try {
      HttpContentDecompressing::DecompressGzip(bomb, size_t{4} << 20);
    } catch (const std::runtime_error&) {
      return true;
    }
    return false;
  });
  EXPECT_TRUE(outcome.Passed()) << outcome.Describe();
}

}  // namespace
