/*
 * Checks the folders, URLs and names that ResPathDefine gives out, using paths, an engine version
 * and a build record that the fixture installs. ResPathDefine keeps its paths for the life of the
 * process once they are fixed, while several tests expect to start with nothing fixed and to find
 * their own temporary folder in the result, so those tests need a process each. Expected paths are
 * put together from that folder and the version code RuntimeData computes.
 */
#include "base/ResPathDefine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "base/RuntimeData.h"
#include "base/TestTools.h"
#include "platform/engine/Application.h"
#include "platform/engine/Console.h"
#include "platform/engine/Resources.h"

using Platform::Application;
using Platform::RuntimePlatform;
using SorvaBuild::RuntimeData;
using SorvaHot::ResPathDefine;

namespace {

class ResPathDefineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Platform::Console::SetEcho(false);
    Application::SetPersistentDataPath(dir / "persistent");
    Application::SetStreamingAssetsPath(dir / "app_Data/StreamingAssets");
    Application::SetEngineVersion("2021.3.16f1");
    Platform::Resources::Install("RuntimeData", R"({"_customResSubFolder": "res"})");
  }
  // The record's "res", an underscore and the version code. value() throws when the version text
  // gives no code, so SetUp has to set an engine version with three dotted numbers.
  std::string Sub() const { return "res_" + RuntimeData::RuntimeEngineVersion().value(); }
  SorvaTest::TempDir dir;
};

TEST_F(ResPathDefineTest, AndroidPathsAreFixedOnce) {
  EXPECT_FALSE(ResPathDefine::LocalResPath());
  ASSERT_TRUE(ResPathDefine::InitPaths());
  const std::string local = dir / "persistent/" + Sub() + "/";
  EXPECT_EQ(ResPathDefine::LocalResPath(), local);
  EXPECT_EQ(ResPathDefine::InpackBundlePath(), dir / "app_Data/StreamingAssets/");
  EXPECT_TRUE(std::filesystem::is_directory(local));

  // Changes both inputs after the paths are fixed. Without Unload the loaded record would still
  // answer "res", and the check would not show that a new folder name is ignored.
  Platform::Resources::Install("RuntimeData", R"({"_customResSubFolder": "other"})");
  RuntimeData::Unload();
  Application::SetPersistentDataPath(dir / "elsewhere");
  EXPECT_TRUE(ResPathDefine::InitPaths());
  EXPECT_EQ(ResPathDefine::LocalResPath(), local);

  struct Case {
    std::string got, want;
  } cases[] = {
      {ResPathDefine::BundleToLocalFile("ui/main"), local + "ui/main"},
      {ResPathDefine::BundleToInpackUrl("hybrid_initial"), dir / "app_Data/StreamingAssets/hybrid_initial.svxbundle"},
      {ResPathDefine::ManifestPath(), local + "manifest_"},
      {ResPathDefine::InpackManifestPath(), dir / "app_Data/StreamingAssets/manifest_in.svxbundle"},
      {ResPathDefine::BundleToLocalFile("/x"), local + "/x"},  // joined exactly as passed
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST_F(ResPathDefineTest, ABuilderInitialisesThePathsFirst) {
  // The builder is the first call here, so a LocalResPath that is set afterwards comes from the
  // builder's own initialisation.
  const std::string viaBuilder = ResPathDefine::BundleToLocalFile("b");
  ASSERT_TRUE(ResPathDefine::LocalResPath());
  EXPECT_EQ(viaBuilder, *ResPathDefine::LocalResPath() + "b");
  EXPECT_EQ(viaBuilder, dir / "persistent/" + Sub() + "/b");
}

TEST_F(ResPathDefineTest, BaseFolderByPlatform) {
  struct Case {
    RuntimePlatform platform;
    std::string base;
  } cases[] = {
      {RuntimePlatform::IPhonePlayer, dir / "persistent/"},
      {RuntimePlatform::WindowsPlayer, dir / "app_Data/../res/"},
      {RuntimePlatform::LinuxEditor, dir / "app_Data/../res/"},
      {RuntimePlatform::LinuxPlayer, dir / "app_Data/"},
  };
  for (const auto& c : cases) {
    // Paths are fixed once per process: look at each platform in a child.
    pid_t pid = ::fork();
    // The child leaves through _exit, which skips destructors; a normal return would run TempDir's
    // and delete the folder the parent still uses. The parent must fix no path before the loop, as
    // each child inherits its state.
    if (pid == 0) {
      Application::SetPlatform(c.platform);
      // Compared as text, so the ".." in a base has to come back uncollapsed.
      bool ok = ResPathDefine::InitPaths() && ResPathDefine::LocalResPath() == c.base + Sub() + "/";
      ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.base;
  }
}

TEST_F(ResPathDefineTest, AFailedFolderCreationIsTriedAgain) {
  // A plain file at this path makes creating a folder below it fail.
  SorvaTest::WriteFile(dir / "persistent", "a file where the folder should be");
  std::string error;
  EXPECT_FALSE(ResPathDefine::InitPaths(&error));
  EXPECT_NE(error.find("could not create the folder"), std::string::npos) << error;
  EXPECT_FALSE(ResPathDefine::LocalResPath());
  EXPECT_EQ(ResPathDefine::BundleToLocalFile("b"), dir / "persistent/" + Sub() + "/b");  // same text, still not fixed
  EXPECT_FALSE(ResPathDefine::LocalResPath());

  // The failure left nothing fixed, so the same process can succeed once the blocking file is
  // gone.
  std::filesystem::remove(dir / "persistent");
  EXPECT_TRUE(ResPathDefine::InitPaths());
  EXPECT_EQ(ResPathDefine::LocalResPath(), dir / "persistent/" + Sub() + "/");
}

TEST_F(ResPathDefineTest, PathToUrl) {
  EXPECT_EQ(ResPathDefine::PathToUrl("/var/x"), "/var/x");
  Application::SetPlatform(RuntimePlatform::IPhonePlayer);
  EXPECT_EQ(ResPathDefine::PathToUrl("/var/x"), "file:///var/x");
}

TEST(ResPathDefine, Names) {
  const std::pair<std::string_view, std::string_view> names[] = {
      {ResPathDefine::ImagePrefix, "I:"}, {ResPathDefine::PatchPrefix, "P:"}, {ResPathDefine::HotRes, "Assets/HotRes/"},
      {ResPathDefine::SimpleManifestName, "manifest2"}, {ResPathDefine::ManifestName, "manifest_"},
      {ResPathDefine::ManifestMD5Name, "manifest_md5"}, {ResPathDefine::InpackManifestName, "manifest_in"},
      {ResPathDefine::ManifestPrefix, "M:"}, {ResPathDefine::ModifyManifestName, "manifest_m"},
      {ResPathDefine::GameRoot, "Game"}, {ResPathDefine::EmojiAtlas, "EmojiAtlas.png"},
      {ResPathDefine::ShaderBundlePrefix, "S:"}, {ResPathDefine::ForceUpdatePrefix, "U:"},
      {ResPathDefine::InpackBundleExtension, ".svxbundle"},
  };
  for (const auto& [got, want] : names) EXPECT_EQ(got, want);
}

}  // namespace
