// Releases made in-process, read back with tools we did not write: openssl
// decrypts the stored forms, md5sum hashes them, bspatch applies the patches.
#include "apps/svxpack/MakeRelease.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "hotupdate/BinarySerializer.h"
#include "hotupdate/HotupdateTestSupport.h"
#include "hotupdate/HybridManifest.h"
#include "platform/engine/AssetBundle.h"

namespace {
using SorvaHotTest::Bytes;
using SorvaHotTest::ReadFile;
using SorvaHotTest::RunTool;
using SorvaHotTest::TempDir;
using SorvaHotTest::WriteFile;
namespace fs = std::filesystem;

constexpr const char* kKey = "bX1NxAhHrz3kx+v2hCG8j8sE6q89YjALheeXOaUs9N0=";
constexpr const char* kIv = "zL3R55qkSzqtzVFN+nZKrg==";
constexpr const char* kOtherKey = "32ay6ihVoSooHslGcS2wD5x7R0yjB7g393tAjb9bM0A=";
constexpr const char* kOtherIv = "YudXk8t6yhPQjgjF7O2+UA==";

SorvaHybrid::DataCipherKeys Key(const char* k = kKey, const char* iv = kIv) {
  return *SorvaHybrid::DataCipherKeys::FromBase64(k, iv);
}

std::string Hex(const char* b64) {
  std::string out;
  EXPECT_EQ(RunTool("printf %s '" + std::string(b64) + "' | base64 -d | xxd -p -c 256", &out), 0);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The plain bytes of a stored file, as openssl reads them.
Bytes OpensslDecrypt(const std::string& file) {
  TempDir tmp;
  std::string cmd = "openssl enc -d -aes-256-cbc -K " + Hex(kKey) + " -iv " + Hex(kIv) + " -in '" + file +
                    "' -out '" + tmp / "plain" + "'";
  EXPECT_EQ(RunTool(cmd), 0) << cmd;
  return ReadFile(tmp / "plain");
}

std::string Md5sum(const std::string& file) {
  std::string out;
  EXPECT_EQ(RunTool("md5sum '" + file + "' | cut -c1-32 | tr a-f A-F", &out), 0);
  return out.substr(0, 32);
}

Bytes Pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 7 + seed) % 253);
  return b;
}

class MakeReleaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SorvaHotTest::HaveTool("bsdiff") && SorvaHotTest::HaveTool("bspatch") &&
                SorvaHotTest::HaveTool("openssl"))
        << "needs bsdiff, bspatch and openssl (scripts/setup.sh installs them)";
  }
  // Input files of one release in tmp: two metadata images, two modules.
  SorvaBuild::ReleaseInputs Inputs(const std::string& tag, uint8_t seed, int32_t version) {
    SorvaBuild::ReleaseInputs in;
    in.hybridID = "hid";
    in.version = version;
    in.checkContents = false;  // patterned bytes, so the blob's layout is easy to check
    const std::vector<size_t> sizes{100, 37, 4000, 1};
    for (size_t i = 0; i < sizes.size(); ++i) {
      std::string f = tmp / (tag + "_in" + std::to_string(i));
      WriteFile(f, Pattern(sizes[i], static_cast<uint8_t>(seed + i)));
      (i < 2 ? in.metaImages : in.codeModules).push_back(f);
    }
    std::string scene = tmp / (tag + "_scene.json");
    std::ofstream(scene) << R"({"name":"InitialScene","objects":[]})";
    in.bundleFiles = {scene};
    in.packageDir = tmp / (tag + "_pkg");
    in.cdnDir = tmp / "cdn";
    return in;
  }
  Bytes Concat(const SorvaBuild::ReleaseInputs& in) {
    Bytes all;
    for (const auto* list : {&in.metaImages, &in.codeModules})
      for (const auto& f : *list) {
        Bytes b = ReadFile(f);
        all.insert(all.end(), b.begin(), b.end());
      }
    return all;
  }
  TempDir tmp;
};

TEST_F(MakeReleaseTest, PackageAndTreeHoldTheBlobAndManifestInStoredForm) {
  auto in = Inputs("v1", 3, 1);
  auto r = SorvaBuild::MakeRelease(in, {}, Key());
  ASSERT_TRUE(r.success) << r.error;

  const Bytes plain = Concat(in);
  const std::string pkgBlob = in.packageDir + "/__svxh";
  EXPECT_EQ(OpensslDecrypt(pkgBlob), plain);
  EXPECT_EQ(r.release.hashOut, Md5sum(pkgBlob));
  EXPECT_EQ(r.release.lengthIn, static_cast<int32_t>(plain.size()));
  EXPECT_EQ(r.release.lengthOut, static_cast<int32_t>(fs::file_size(pkgBlob)));

  auto manifest = ChangeList::BinarySerializer::ConvertFromBytes<SorvaHybrid::HybridManifest>(
      OpensslDecrypt(in.packageDir + "/__svxm"));
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->Version(), 1);
  EXPECT_EQ(manifest->HashOut(), r.release.hashOut);
  EXPECT_EQ(manifest->HashIn(), r.release.hashIn);
  // Each range cuts exactly its input file out of the plain blob, metadata first.
  std::vector<std::string> files = in.metaImages;
  files.insert(files.end(), in.codeModules.begin(), in.codeModules.end());
  std::vector<SorvaHybrid::HybridManifestItem> items;
  for (const auto& it : *manifest->MetaItems()) items.push_back(*it);
  ASSERT_EQ(items.size(), 2u);
  for (const auto& it : *manifest->DataItems()) items.push_back(*it);
  ASSERT_EQ(items.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i)
    EXPECT_EQ(Bytes(plain.begin() + items[i].Start(), plain.begin() + items[i].Start() + items[i].Length()),
              ReadFile(files[i]))
        << files[i];

  // The tree holds the same stored files, an empty list and the probe file.
  const std::string data = in.cdnDir + "/android/hid";
  EXPECT_EQ(ReadFile(data + "/h"), ReadFile(pkgBlob));
  EXPECT_EQ(ReadFile(data + "/m"), ReadFile(in.packageDir + "/__svxm"));
  EXPECT_TRUE(fs::exists(data + "/patch/__list"));
  EXPECT_EQ(fs::file_size(data + "/patch/__list"), 0u);
  EXPECT_GT(fs::file_size(in.cdnDir + "/tester"), 0u);

  auto bundle = Platform::AssetBundle::LoadFromFile(in.packageDir + "/hybrid_initial.svxbundle");
  ASSERT_TRUE(bundle);
  EXPECT_TRUE(bundle->SceneData("InitialScene"));
  bundle->Unload(false);
}

TEST_F(MakeReleaseTest, PatchFromEachPreviousReleaseAppliesWithBspatch) {
  auto v1 = Inputs("v1", 3, 1);
  ASSERT_TRUE(SorvaBuild::MakeRelease(v1, {}, Key()).success);
  auto v2 = Inputs("v2", 9, 2);
  v2.cdnDir = tmp / "cdn2";
  ASSERT_TRUE(SorvaBuild::MakeRelease(v2, {v1.packageDir}, Key()).success);
  auto v3 = Inputs("v3", 20, 3);
  v3.cdnDir = v2.cdnDir;  // replaces v2 in the same tree
  // v1 by its package, v2 by its tree, v1 again: one patch each, no repeat.
  auto r = SorvaBuild::MakeRelease(v3, {v1.packageDir, v2.cdnDir, v1.packageDir}, Key());
  ASSERT_TRUE(r.success) << r.error;
  ASSERT_EQ(r.release.patchedFrom.size(), 2u);

  const std::string data = v3.cdnDir + "/android/hid";
  std::ifstream list(data + "/patch/__list");
  std::vector<std::string> lines;
  for (std::string line; std::getline(list, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const auto& old = i == 0 ? v1 : v2;
    const std::string oldBlob = old.packageDir + "/__svxh";
    const std::string hash = Md5sum(oldBlob);
    const std::string patchFile = data + "/patch/" + hash;
    EXPECT_EQ(lines[i], hash + "@-@" + std::to_string(fs::file_size(oldBlob)) + "@-@" + Md5sum(patchFile) + "@-@" +
                            std::to_string(fs::file_size(patchFile)));
    WriteFile(tmp / "p.plain", OpensslDecrypt(patchFile));
    WriteFile(tmp / "old.plain", Concat(old));
    ASSERT_EQ(RunTool("bspatch '" + tmp / "old.plain" + "' '" + tmp / "new.plain" + "' '" + tmp / "p.plain" + "'"),
              0);
    EXPECT_EQ(ReadFile(tmp / "new.plain"), Concat(v3));
  }
  // The v1 -> v2 patch of the earlier release no longer lies in the tree.
  size_t patchFiles = 0;
  for (const auto& e : fs::directory_iterator(data + "/patch")) patchFiles += e.path().filename() != "__list";
  EXPECT_EQ(patchFiles, 2u);
}

TEST_F(MakeReleaseTest, SameContentAsThePreviousReleaseGetsNoPatch) {
  auto v1 = Inputs("v1", 3, 1);
  ASSERT_TRUE(SorvaBuild::MakeRelease(v1, {}, Key()).success);
  auto again = v1;
  again.version = 2;
  again.packageDir = tmp / "again";
  auto r = SorvaBuild::MakeRelease(again, {v1.packageDir}, Key());
  ASSERT_TRUE(r.success) << r.error;
  EXPECT_TRUE(r.release.patchedFrom.empty());
  EXPECT_EQ(ReadFile(again.packageDir + "/__svxh"), ReadFile(v1.packageDir + "/__svxh"));
}

TEST_F(MakeReleaseTest, ClearErrorsNameTheFaultyInputOrOutput) {
  auto v1 = Inputs("v1", 3, 1);
  ASSERT_TRUE(SorvaBuild::MakeRelease(v1, {}, Key()).success);
  WriteFile(tmp / "plainfile", Bytes{1});

  struct Case {
    const char* name;
    std::function<void(SorvaBuild::ReleaseInputs&, std::vector<std::string>&, SorvaHybrid::DataCipherKeys&)> change;
    std::string expected;
  };
  // The first metadata image and the first code module of Inputs("v2", ...).
  const std::string in0 = tmp / "v2_in0", in2 = tmp / "v2_in2";
  const std::string corrupt = tmp / "corrupt";
  fs::copy(v1.packageDir, corrupt);
  Bytes blob = ReadFile(corrupt + "/__svxh");
  blob[5] ^= 1;
  WriteFile(corrupt + "/__svxh", blob);
  std::vector<Case> cases{
      {"missing module", [&](auto& in, auto&, auto&) { in.codeModules.push_back(tmp / "nope"); },
       "missing code module: " + tmp / "nope"},
      {"output under a file", [&](auto& in, auto&, auto&) { in.packageDir = tmp / "plainfile/pkg"; },
       "cannot create output folder " + tmp / "plainfile/pkg"},
      {"previous blob damaged", [&](auto&, auto& prev, auto&) { prev = {corrupt}; },
       "previous release " + corrupt + " does not match: its blob"},
      {"previous under another key", [&](auto&, auto& prev, auto& key) {
         prev = {v1.packageDir};
         key = Key(kOtherKey, kOtherIv);
       },
       "does not match: its manifest does not decrypt under the build key"},
      {"previous folder of something else", [&](auto&, auto& prev, auto&) { prev = {tmp.path()}; },
       "holds neither a package"},
      {"no items", [&](auto& in, auto&, auto&) { in.metaImages.clear(), in.codeModules.clear(); },
       "at least one"},
      {"path in the id", [&](auto& in, auto&, auto&) { in.hybridID = "../x"; }, "plain folder name"},
      {"version not above a previous one", [&](auto& in, auto& prev, auto&) {
         prev = {v1.packageDir};
         in.version = v1.version;
       },
       "the data version 1 is not greater than version 1 of the previous release " + v1.packageDir},
      {"module that is not one", [&](auto& in, auto&, auto&) {
         in.metaImages.clear();
         in.checkContents = true;
       },
       "not a code module the player can load: " + in2 + ": not a shared object"},
      {"metadata image that is not one", [&](auto& in, auto&, auto&) {
         in.codeModules.clear();
         in.checkContents = true;
       },
       "not a metadata image: " + in0},
  };
  for (const auto& c : cases) {
    auto in = Inputs("v2", 7, 2);
    in.cdnDir = tmp / ("cdn_" + std::string(c.name));
    std::vector<std::string> prev;
    auto key = Key();
    c.change(in, prev, key);
    auto r = SorvaBuild::MakeRelease(in, prev, key);
    EXPECT_FALSE(r.success) << c.name;
    EXPECT_NE(r.error.find(c.expected), std::string::npos) << c.name << ": " << r.error;
    // A failed release leaves no manifest behind to announce it.
    EXPECT_FALSE(fs::exists(in.cdnDir + "/android/hid/m")) << c.name;
  }
}

}  // namespace
