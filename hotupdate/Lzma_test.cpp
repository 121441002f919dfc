/*
 * Exercises the file copy on real files in a temporary folder, and the bundle name check on lists
 * of good and bad names. Leftover temporary files are detected by counting folder entries.
 */
#include "hotupdate/Lzma.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "hotupdate/HotupdateTestSupport.h"
#include "hotupdate/InpackBytesLoader.h"

namespace {

using SorvaHot::InpackBytesLoader;
using SorvaHot::lzma;
using namespace SorvaHotTest;

// Counts direct entries only, and a subfolder counts as one.
size_t FilesIn(const std::string& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST(Lzma, DecodeCopiesAndReplacesWithoutLeftovers) {
  TempDir dir;
  // The odd 17 bytes make the size no multiple of the 1 MiB copy buffer, so the last read is a
  // partial one.
  Bytes bundle = Random(3 * 1024 * 1024 + 17, 1);
  WriteFile(dir / "in@@", bundle);
  WriteFile(dir / "out.svxbundle", Bytes{'o', 'l', 'd'});
  EXPECT_EQ(lzma::LzmaUtilDecode(dir / "in@@", dir / "out.svxbundle", false), 1);
  EXPECT_TRUE(ReadFile(dir / "out.svxbundle") == bundle);
  EXPECT_EQ(FilesIn(dir.path()), 2u);  // no temporary file left
  EXPECT_EQ(lzma::LzmaUtilEncode(dir / "in@@", dir / "again", true), 1);
  EXPECT_TRUE(ReadFile(dir / "again") == bundle);
}

TEST(Lzma, FailedDecodeLeavesTheOutputUntouched) {
  TempDir dir;
  WriteFile(dir / "out", Bytes{'o', 'l', 'd'});
  EXPECT_EQ(lzma::LzmaUtilDecode(dir / "missing", dir / "out", false), -5);
  EXPECT_EQ(ReadFile(dir / "out"), (Bytes{'o', 'l', 'd'}));
  // With no such folder the temporary file cannot even be created.
  EXPECT_EQ(lzma::LzmaUtilDecode(dir / "out", dir / "no-folder/out", false), -5);
  std::filesystem::create_directory(dir / "a-folder");
  // Here the copy completes and only the rename fails, so the count below also checks that the
  // temporary file is removed.
  EXPECT_EQ(lzma::LzmaUtilDecode(dir / "out", dir / "a-folder", false), -5);  // cannot replace a folder
  EXPECT_EQ(FilesIn(dir.path()), 2u);
}

TEST(InpackBytesLoader, BundleNamesStayInsideTheBundleFolder) {
  // "x..y" and "..x" pass because dots are refused only when they make up a whole segment.
  for (const char* ok : {"hybrid_initial", "ui/common", "a.b", "x..y", "..x", "bundle.svxbundle"})
    EXPECT_TRUE(InpackBytesLoader::IsSafeBundleName(ok)) << ok;
  for (const char* bad : {"", "..", "../x", "a/../../x", "a\\..\\x", "/etc/passwd", "\\x", "C:x", "a//b", "a/", "./a",
                          "a/./b"})
    EXPECT_FALSE(InpackBytesLoader::IsSafeBundleName(bad)) << bad;
  // The explicit length 3 keeps the NUL inside the view; without it the view would end after "a".
  EXPECT_FALSE(InpackBytesLoader::IsSafeBundleName(std::string_view("a\0b", 3)));
}

}  // namespace
