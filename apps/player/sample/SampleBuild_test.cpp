// The sample build's releases as the start-up will meet them: each release
// reads back under the sample key, its items go into the hot-update runtime
// (metadata image, then the code module from bytes), and the initial scene
// from the package's bundle starts the module's entry component, which
// installs the game's hooks.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "apps/svxpack/MakeRelease.h"
#include "base/ResPathDefine.h"
#include "bridge/GlobalBridge.h"
#include "hotupdate/BinarySerializer.h"
#include "hotupdate/HybridManifest.h"
#include "netprobe/HybridNetTestUtility.h"
#include "netprobe/HybridUI_NetTestPanel.h"
#include "platform/engine/Application.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/Console.h"
#include "platform/engine/FileUtil.h"
#include "platform/engine/Player.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneManager.h"
#include "platform/hotruntime/HotRuntime.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIToolkit.h"
#include "ui/GameRestart.h"

namespace {

// Needs SAMPLE_KEY_FILE to be JSON whose _dataKey and _dataIV are base64 text; both results are
// dereferenced without a check, so the file must be there before the tests run.
SorvaHybrid::DataCipherKeys SampleKey() {
  auto j = nlohmann::json::parse(*Platform::FileUtil::ReadAll(SAMPLE_KEY_FILE));
  return *SorvaHybrid::DataCipherKeys::FromBase64(j["_dataKey"].get<std::string>(), j["_dataIV"].get<std::string>());
}

// Loads every item of the release into the runtime, metadata first.
void LoadItems(const SorvaBuild::ReadRelease& release) {
  // A failing ASSERT in this helper returns from the helper alone; the calling test carries on
  // with its next statement.
  auto manifest = ChangeList::BinarySerializer::ConvertFromBytes<SorvaHybrid::HybridManifest>(release.plainManifest);
  ASSERT_TRUE(manifest);
  // Start and Length are offsets into the decrypted blob: Start 100 with Length 50 gives bytes 100
  // to 149. The span copies nothing, so the release has to outlive its use.
  auto slice = [&](const SorvaHybrid::HybridManifestItem& it) {
    return std::span<const uint8_t>(release.plainBlob.data() + it.Start(), static_cast<size_t>(it.Length()));
  };
  ASSERT_EQ(manifest->MetaItems()->size(), 1u);
  for (const auto& it : *manifest->MetaItems()) {
    auto r = Platform::HotRuntime::RegisterSuperSetMetadata(slice(*it));
    // Several tests load a release and may share one process, so an image that an earlier test
    // registered counts as success.
    EXPECT_TRUE(r == Platform::MetadataResult::Ok || r == Platform::MetadataResult::AlreadyRegistered);
  }
  ASSERT_EQ(manifest->DataItems()->size(), 1u);
  for (const auto& it : *manifest->DataItems()) {
    auto r = Platform::HotRuntime::LoadModule(slice(*it));
    ASSERT_TRUE(r) << r.error;
  }
}

// The initial scene from the package's bundle, two frames in.
void EnterInitialScene(Platform::Player& player) {
  // The scene is asked for by name, so the bundle that holds it has to be loaded first.
  auto bundle = Platform::AssetBundle::LoadFromFile(SAMPLE_DIR "/package/hybrid_initial.svxbundle");
  ASSERT_TRUE(bundle);
  auto op = Platform::SceneManager::LoadSceneAsync("InitialScene");
  ASSERT_TRUE(op);
  ASSERT_TRUE(player.StepUntil([&] { return op->isDone(); }, 100));
  // The callers check what the entry component did straight after this returns, so the frames it
  // needs after the load are run here.
  player.Step();
  player.Step();
}

TEST(SampleBuild, ReleaseOneStartsTheGameFromTheInitialScene) {
  auto release = SorvaBuild::ReadReleaseFolder(SAMPLE_DIR "/package", SAMPLE_HYBRID_ID, SampleKey());
  ASSERT_TRUE(release.success) << release.error;
  // The items go in before the scene is entered, because the scene's entry component is code from
  // the module.
  LoadItems(release);
  EXPECT_TRUE(Platform::HotRuntime::HasMetadata("SampleGame.meta"));
  auto version = Platform::HotRuntime::FindProperty("SampleGame", "SampleGame.Info", "Version");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->GetAs<std::string>(), "1");

  Platform::Player player;
  // Capture begins before the scene is entered; started later, it would miss the line the module
  // logs as it takes over.
  Platform::Console::StartCapture();
  EnterInitialScene(player);
  EXPECT_TRUE(Platform::Console::Contains("sample game 1: Sorva sample game has taken over"));
  // The text comes from the hook that the module installed on GlobalBridge, so this shows that the
  // entry component ran and not merely that the module loaded.
  EXPECT_EQ(SorvaHot::GlobalBridge::LocalizationManager_GetString("game_version"), "version 1");
}

TEST(SampleBuild, ReleaseTwoOnTheTreeCarriesOtherCodeAndAPatchFromOne) {
  auto key = SampleKey();
  auto one = SorvaBuild::ReadReleaseFolder(SAMPLE_DIR "/package", SAMPLE_HYBRID_ID, key);
  auto two = SorvaBuild::ReadReleaseFolder(SAMPLE_DIR "/cdn", SAMPLE_HYBRID_ID, key);
  ASSERT_TRUE(one.success && two.success) << one.error << two.error;
  EXPECT_NE(one.release.hashOut, two.release.hashOut);
  // A patch is filed under the hash of the release it starts from, inside the newer release's
  // tree, so release one's own hash is enough to find it.
  const std::string patch = std::string(SAMPLE_DIR "/cdn/android/") + SAMPLE_HYBRID_ID + "/patch/" + one.release.hashOut;
  EXPECT_TRUE(std::filesystem::is_regular_file(patch)) << patch;
  LoadItems(two);
  auto version = Platform::HotRuntime::FindProperty("SampleGame", "SampleGame.Info", "Version");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->GetAs<std::string>(), "2");
}

}  // namespace

namespace {

// A loopback port that listens (open) or that nothing listens on (closed).
struct Port {
  // -1 means that there is no socket left to close, as for a closed port.
  int fd = -1;
  int port = 0;
  // sin_port stays 0, so the kernel picks a free port at bind and getsockname reads back which
  // one. With `open` the kernel completes connections into the backlog by itself, so nothing here
  // has to call accept. Otherwise the socket is closed once its number is known, and connecting
  // there is refused as long as nobody else takes the port.
  explicit Port(bool open) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), len);
    if (open) listen(fd, 4);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    if (!open) {
      close(fd);
      fd = -1;
    }
  }
  ~Port() {
    if (fd >= 0) close(fd);
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port) + "/cdn/"; }
};

}  // namespace

TEST(SampleBuild, TheModuleAnswersTheDiagnosticsHooks) {
  auto release = SorvaBuild::ReadReleaseFolder(SAMPLE_DIR "/package", SAMPLE_HYBRID_ID, SampleKey());
  ASSERT_TRUE(release.success) << release.error;
  LoadItems(release);
  using SorvaHybrid::HybridNetTestUtility;
  ASSERT_EQ(HybridNetTestUtility::MainModule(), "SampleGame");
  // The open port is bound first and stays bound. In the other order the kernel could hand the
  // number just freed by `closed` to `open`, and both would name the same port.
  Port open(true), closed(false);
  // The empty entry in the middle comes back unchanged from GetServerCDNUrls but is dropped from
  // the game-server list: three URLs go in, two host:port addresses come out, and the closed port
  // moves from index 2 to index 1.
  HybridNetTestUtility::SetHybridCDNUrls(std::vector<std::string>{open.Base(), "", closed.Base()});
  EXPECT_EQ(HybridNetTestUtility::GetServerCDNUrls(),
            (std::vector<std::string>{open.Base(), "", closed.Base()}));
  const auto servers = HybridNetTestUtility::GetServerGameUrlList();
  ASSERT_TRUE(servers);
  EXPECT_EQ(*servers, (std::vector<std::string>{"127.0.0.1:" + std::to_string(open.port),
                                                "127.0.0.1:" + std::to_string(closed.port)}));
  // The game-server test reports once per address, from a thread of its own.
  std::mutex m;
  std::map<int32_t, bool> reports;
  // The callback writes to locals of this test from another thread, so both reports should be in
  // before the test leaves this scope.
  HybridNetTestUtility::StartRPCNetTest(*servers, [&](int32_t index, bool reached) {
    std::lock_guard<std::mutex> lock(m);
    reports[index] = reached;
  });
  // The deadline turns a report that never arrives into a failed comparison below instead of a
  // hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    {
      // The lock ends with the inner block, before the sleep; held through the sleep, it would
      // keep the callback from storing its report.
      std::lock_guard<std::mutex> lock(m);
      if (reports.size() == 2 || std::chrono::steady_clock::now() > deadline) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Taken again for the comparison, since after a timeout a late callback could still be writing
  // to the map.
  std::lock_guard<std::mutex> lock(m);
  EXPECT_EQ(reports, (std::map<int32_t, bool>{{0, true}, {1, false}}));
  HybridNetTestUtility::StopRPCNetTest();
}

// The game writes the manifest of its downloaded resources (the recovery
// panel is offered only while it exists), and its menu toggles the in-game
// diagnostics screen, which lists the game-server check.
TEST(SampleBuild, TheGameWritesItsResourceManifestAndItsMenuOpensTheDiagnostics) {
  // The process id keeps test runs that go on at the same time out of each other's folders.
  const std::string data = (std::filesystem::temp_directory_path() / ("sample-data-" + std::to_string(getpid()))).string();
  // A folder left by an earlier process with the same id could hold a manifest and break the check
  // that none exists yet.
  std::filesystem::remove_all(data);
  // The data path is set before InitPaths, so that the paths it prepares lie in this test's
  // folder.
  Platform::Application::SetPersistentDataPath(data);
  Platform::Resources::SetFolder(SAMPLE_DIR "/resources");
  ASSERT_TRUE(SorvaHot::ResPathDefine::InitPaths());
  // Without this check the later one would prove nothing: the manifest must be absent before the
  // game runs for its presence to show that the game wrote it.
  ASSERT_FALSE(SorvaHot::GameRestart::ResourceManifestExists());
  auto release = SorvaBuild::ReadReleaseFolder(SAMPLE_DIR "/package", SAMPLE_HYBRID_ID, SampleKey());
  ASSERT_TRUE(release.success) << release.error;
  LoadItems(release);
  Platform::Player player;
  Platform::UIToolkit::RegisterComponents();
  EnterInitialScene(player);
  EXPECT_TRUE(SorvaHot::GameRestart::ResourceManifestExists()) << SorvaHot::ResPathDefine::ManifestPath();

  // This is the menu button that OpenDialogMenu wires up, found by its object name.
  auto* diagnostics = Platform::GameObject::Find("Diagnostics");
  ASSERT_TRUE(diagnostics);
  ASSERT_FALSE(SorvaHybrid::HybridUI_NetTestPanel::Shown());
  Platform::UIEvents::Click(diagnostics);
  player.Step();
  EXPECT_TRUE(SorvaHybrid::HybridUI_NetTestPanel::Shown());
  // Initial is the type the menu's handler passes to ShowNetTestBtn.
  EXPECT_EQ(SorvaHybrid::HybridUI_NetTestPanel::openType, SorvaHybrid::ENetTestPanelType::Initial);
  // The same button can be clicked again because MenuWatcher does not count the diagnostics screen
  // as a dialog and leaves the menu visible beside it.
  Platform::UIEvents::Click(diagnostics);
  player.Step();
  EXPECT_FALSE(SorvaHybrid::HybridUI_NetTestPanel::Shown());
  std::filesystem::remove_all(data);
}
