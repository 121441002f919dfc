/*
 * Exercises the UTF-8 to UTF-16BE converter from two sides. Well-formed text is encoded and
 * compared with what the system's iconv makes of it, then decoded back to the same string. Fixed
 * expected bytes need no outside tool, and malformed input in either encoding must come back with
 * U+FFFD in place of the bad part.
 */
#include "platform/android/Utf16BE.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "testkit/TempFolder.h"

namespace {

// What iconv makes of the same UTF-8 text.
std::string Iconv(const std::string& utf8) {
  const std::string path = Testkit::MakeTempFile("sorva-u16");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // iconv opens the file.
  std::ofstream(path, std::ios::binary) << utf8;
  std::string cmd = std::string("iconv -f UTF-8 -t UTF-16BE ") + path;
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  ::unlink(path.c_str());
  return out;
}

bool HaveIconv() { return std::system("iconv --version >/dev/null 2>&1") == 0; }

TEST(Utf16BE, MatchesIconvAndRoundTrips) {
  if (!HaveIconv()) GTEST_SKIP() << "iconv is not installed";
  // The last text gives its length, 10, because a plain C string would end at the NUL.
  const std::string texts[] = {
      "",
      "Ab",
      "caf\xC3\xA9 \xE2\x82\xAC",                      // two- and three-byte letters
      "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85",              // Arabic
      "\xF0\x9F\x98\x80 x \xF0\x9D\x84\x9E",           // supplementary: surrogate pairs
      "\xEF\xBB\xBF" "bom-looking text",               // U+FEFF in the text stays a character
      std::string("nul\0inside", 10),
  };
  for (const auto& t : texts) {
    auto bytes = Platform::Utf16BE::Encode(t);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), Iconv(t)) << t;
    EXPECT_EQ(Platform::Utf16BE::Decode(bytes), t) << t;
  }
}

TEST(Utf16BE, ExampleBytesCarryNoByteOrderMark) {
  auto bytes = Platform::Utf16BE::Encode("Ab");
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x00, 0x41, 0x00, 0x62}));
  // U+1F600 less 0x10000 is 0xF600: its top ten bits, 0x3D, give D83D and its low ten, 0x200, give
  // DE00.
  EXPECT_EQ(Platform::Utf16BE::Encode("\xF0\x9F\x98\x80"), (std::vector<std::uint8_t>{0xD8, 0x3D, 0xDE, 0x00}));
}

TEST(Utf16BE, MalformedInputBecomesReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string utf8;
    std::string expectedAfterRoundTrip;
  } cases[] = {
      {"a\xFF" "b", "a" + fffd + "b"},             // invalid byte
      {"\xC0\xAF", fffd + fffd},                   // overlong form: two bad bytes
      {"\xED\xA0\x80", fffd},                      // encoded surrogate
      {"\xF4\x90\x80\x80", fffd},                  // past U+10FFFF
      {"x\xE2\x82", "x" + fffd},                   // truncated sequence
  };
  for (const auto& c : cases)
    EXPECT_EQ(Platform::Utf16BE::Decode(Platform::Utf16BE::Encode(c.utf8)), c.expectedAfterRoundTrip);

  // The unit after the lone high surrogate is an ordinary 'A' and must survive; in the odd case
  // the single trailing byte becomes one U+FFFD.
  const std::vector<std::uint8_t> loneHigh{0xD8, 0x3D, 0x00, 0x41}, loneLow{0xDE, 0x00}, odd{0x00, 0x41, 0x00};
  EXPECT_EQ(Platform::Utf16BE::Decode(loneHigh), fffd + "A");
  EXPECT_EQ(Platform::Utf16BE::Decode(loneLow), fffd);
  EXPECT_EQ(Platform::Utf16BE::Decode(odd), "A" + fffd);
}

}  // namespace
