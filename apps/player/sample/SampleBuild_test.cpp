// The sample build's releases as the start-up will meet them: each release
// reads back under the sample key, its items go into the hot-update runtime
// (metadata image, then the code module from bytes), and the initial scene
// from the package's bundle starts the module's entry component, which
// installs the game's hooks.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "apps/svxpack/MakeRelease.h"
#include "bridge/GlobalBridge.h"
#include "hotupdate/BinarySerializer.h"
#include "hotupdate/HybridManifest.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/Console.h"
#include "platform/engine/FileUtil.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneManager.h"
#include "platform/hotruntime/HotRuntime.h"

namespace {

SorvaHybrid::DataCipherKeys SampleKey() {
  auto j = nlohmann::json::parse(*Platform::FileUtil::ReadAll(SAMPLE_KEY_FILE));
  return *SorvaHybrid::DataCipherKeys::FromBase64(j["_dataKey"].get<std::string>(), j["_dataIV"].get<std::string>());
}

// Loads every item of the release into the runtime, metadata first.
void LoadItems(const SorvaBuild::ReadRelease& release) {
  auto manifest = ChangeList::BinarySerializer::ConvertFromBytes<SorvaHybrid::HybridManifest>(release.plainManifest);
  ASSERT_TRUE(manifest);
  auto slice = [&](const SorvaHybrid::HybridManifestItem& it) {
    return std::span<const uint8_t>(release.plainBlob.data() + it.Start(), static_cast<size_t>(it.Length()));
  };
  ASSERT_EQ(manifest->MetaItems()->size(), 1u);
  for (const auto& it : *manifest->MetaItems()) {
    auto r = Platform::HotRuntime::RegisterSuperSetMetadata(slice(*it));
    EXPECT_TRUE(r == Platform::MetadataResult::Ok || r == Platform::MetadataResult::AlreadyRegistered);
  }
  ASSERT_EQ(manifest->DataItems()->size(), 1u);
  for (const auto& it : *manifest->DataItems()) {
    auto r = Platform::HotRuntime::LoadModule(slice(*it));
    ASSERT_TRUE(r) << r.error;
  }
}

TEST(SampleBuild, ReleaseOneStartsTheGameFromTheInitialScene) {
  auto release = SorvaBuild::ReadReleaseFolder(SAMPLE_DIR "/package", SAMPLE_HYBRID_ID, SampleKey());
  ASSERT_TRUE(release.success) << release.error;
  LoadItems(release);
  EXPECT_TRUE(Platform::HotRuntime::HasMetadata("SampleGame.meta"));
  auto version = Platform::HotRuntime::FindProperty("SampleGame", "SampleGame.Info", "Version");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->GetAs<std::string>(), "1");

  Platform::Player player;
  Platform::Console::StartCapture();
  auto bundle = Platform::AssetBundle::LoadFromFile(SAMPLE_DIR "/package/hybrid_initial.svxbundle");
  ASSERT_TRUE(bundle);
  auto op = Platform::SceneManager::LoadSceneAsync("InitialScene");
  ASSERT_TRUE(op);
  ASSERT_TRUE(player.StepUntil([&] { return op->isDone(); }, 100));
  player.Step();
  player.Step();
  EXPECT_TRUE(Platform::Console::Contains("sample game 1: Sorva sample game has taken over"));
  EXPECT_EQ(SorvaHot::GlobalBridge::LocalizationManager_GetString("game_version"), "version 1");
}

TEST(SampleBuild, ReleaseTwoOnTheTreeCarriesOtherCodeAndAPatchFromOne) {
  auto key = SampleKey();
  auto one = SorvaBuild::ReadReleaseFolder(SAMPLE_DIR "/package", SAMPLE_HYBRID_ID, key);
  auto two = SorvaBuild::ReadReleaseFolder(SAMPLE_DIR "/cdn", SAMPLE_HYBRID_ID, key);
  ASSERT_TRUE(one.success && two.success) << one.error << two.error;
  EXPECT_NE(one.release.hashOut, two.release.hashOut);
  const std::string patch = std::string(SAMPLE_DIR "/cdn/android/") + SAMPLE_HYBRID_ID + "/patch/" + one.release.hashOut;
  EXPECT_TRUE(std::filesystem::is_regular_file(patch)) << patch;
  LoadItems(two);
  auto version = Platform::HotRuntime::FindProperty("SampleGame", "SampleGame.Info", "Version");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->GetAs<std::string>(), "2");
}

}  // namespace
