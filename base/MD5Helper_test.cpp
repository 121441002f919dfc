/*
 * Checks MD5Helper against known digests, against the md5sum tool and against itself. Expected
 * values in lower case pass through Upper first, since the helper writes upper case. Random inputs
 * come from fixed seeds, so each run hashes the same bytes.
 */
#include "base/MD5Helper.h"

#include <gtest/gtest.h>

#include <random>

#include "base/TestTools.h"

using SorvaHot::MD5Helper;

namespace {

std::string Upper(std::string s) {
  // toupper is undefined for negative values, which a plain char may hold, hence the cast to
  // unsigned char.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TEST(MD5Helper, Rfc1321Vectors) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [text, md5] : vectors) {
    EXPECT_EQ(MD5Helper::String2MD5(text), Upper(md5)) << text;
    EXPECT_EQ(MD5Helper::Bytes2MD5({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}), Upper(md5));
  }
}

TEST(MD5Helper, TextsBytesAndFilesAgreeWithMd5sum) {
  if (!SorvaTest::HaveTool("md5sum")) GTEST_SKIP() << "md5sum is not installed";
  SorvaTest::TempDir dir;
  std::mt19937 rng(7);
  // Covers multi-byte UTF-8 and embedded zero bytes. The second text needs its length of 3, or it
  // would end at the first zero.
  std::vector<std::string> inputs = {"\xC3\xA9t\xC3\xA9 \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xF0\x9F\x98\x80",
                                     std::string("\0\0\x01", 3)};
  // The sizes sit around MD5's 64-byte block and File2MD5's 1 MiB buffer; (1 << 20) + 3 bytes
  // cannot fit in one read.
  for (size_t size : {1u, 63u, 64u, 65u, 1000u, (1u << 20) + 3u, 3u << 20}) {
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    inputs.push_back(s);
  }
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string want = Upper(SorvaTest::RunTool("md5sum | cut -c1-32 | tr -d '\\n'", inputs[i]));
    ASSERT_EQ(want.size(), 32u);
    EXPECT_EQ(MD5Helper::String2MD5(inputs[i]), want) << i;
    const std::string path = dir / ("f" + std::to_string(i));
    SorvaTest::WriteFile(path, inputs[i]);
    EXPECT_EQ(MD5Helper::File2MD5(path), want) << i;
  }
}

// Bytes hashed in pieces of any size give the hash of the whole.
TEST(MD5Helper, StreamOfPiecesHashesTheWhole) {
  std::mt19937 rng(11);
  std::vector<std::uint8_t> data((1u << 20) + 77);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  // Pieces of 1 and 63 bytes leave blocks partly filled between updates, 64 matches a block, and
  // the last size gives everything at once.
  for (size_t piece : {size_t{1}, size_t{63}, size_t{64}, size_t{4096}, size_t{256u << 10}, data.size()}) {
    MD5Helper::Stream stream;
    for (size_t at = 0; at < data.size(); at += piece)
      stream.Update(std::span(data).subspan(at, std::min(piece, data.size() - at)));
    EXPECT_EQ(stream.Finish(), MD5Helper::Bytes2MD5(data)) << piece;
  }
  // A stream given nothing yields the digest of empty input.
  EXPECT_EQ(MD5Helper::Stream().Finish(), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(MD5Helper, FileErrorsReachTheCaller) {
  SorvaTest::TempDir dir;
  std::string error;
  EXPECT_FALSE(MD5Helper::File2MD5(dir / "missing", &error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
  // On Linux a directory opens for reading but fails at the read, so this covers the second error
  // path.
  EXPECT_FALSE(MD5Helper::File2MD5(dir.path(), &error));
  EXPECT_NE(error.find("directory"), std::string::npos) << error;
}

TEST(MD5Helper, DigestText) {
  // 0x00 and 0x0F show that leading zeros are kept, so each byte gives two digits.
  const std::uint8_t digest[] = {0x00, 0x0F, 0xA5, 0xFF};
  EXPECT_EQ(MD5Helper::Bytes2String(digest), "000FA5FF");
  EXPECT_EQ(MD5Helper::Bytes2MD5({}), "D41D8CD98F00B204E9800998ECF8427E");
}

}  // namespace
