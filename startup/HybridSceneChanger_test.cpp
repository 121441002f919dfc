#include "startup/HybridSceneChanger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/engine/Application.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/AsyncOperation.h"
#include "platform/engine/Console.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/ThreadPool.h"
#include "platform/engine/World.h"
#include "startup/HybridStart.h"
#include "testkit/TempFolder.h"

namespace SorvaHybrid {
namespace {

namespace fs = std::filesystem;
using Platform::AssetBundle;

std::string Bundle(const std::string& marker) {
  return AssetBundle::Serialize(
      {{AssetBundle::Kind::Scene, "InitialScene", R"({"name":"InitialScene","objects":[{"name":")" + marker + R"("}]})"}});
}

struct ChangerTest : ::testing::Test {
  fs::path root = Testkit::MakeTempFolder("sorva-changer");
  // Declared before the player, so the folder goes after the player's last writes.
  struct RemoveOnExit {
    fs::path dir;
    ~RemoveOnExit() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } removeRoot{root};
  Platform::Player player;
  fs::path persistent = root / "persistent", package = root / "package";
  std::vector<std::string> asked;  // error texts the ask-the-user hook saw

  void SetUp() override {
    Platform::Console::SetEcho(false);
    fs::create_directories(persistent);
    fs::create_directories(package);
    Platform::Application::SetPersistentDataPath(persistent.string());
    Platform::Application::SetStreamingAssetsPath(package.string());
    Platform::SceneManager::SetBuildList({{"Start", R"({"name":"Start","objects":[{"name":"StartThing"}]})"}});
    auto start = Platform::SceneManager::LoadSceneAsync(0);
    player.StepUntil([&] { return start->isDone(); });
    HybridStart::SetHybridChoose([this](const std::string&, const std::string& error, HybridStart::Answer answer) {
      asked.push_back(error);
      answer(false);  // try again
    });
  }
  void TearDown() override {
    HybridStart::SetHybridChoose(nullptr);
    Platform::SceneManager::SetLoadingSteps({});
  }

  fs::path Local() const { return persistent / HybridSceneChanger::LocalRelativePath(); }
  static void Write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static ino_t Inode(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
  }
  // Frames until the changer is gone. Pool work (reads, writes, fsync)
  // settles before each frame, so a slow disk does not let the copy's
  // manual-clock deadline pass first.
  bool RunChanger(const std::function<void()>& eachFrame = {}) {
    HybridSceneChanger::StartEnterInitial();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Platform::GameObject::Find("HybridSceneChanger") && std::chrono::steady_clock::now() < limit) {
      Platform::ThreadPool::WaitIdle();
      player.Step(0.1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      if (eachFrame) eachFrame();
    }
    return !Platform::GameObject::Find("HybridSceneChanger");
  }
  static std::string ActiveScene() { return Platform::SceneManager::GetActiveScene()->name(); }
};

TEST_F(ChangerTest, FirstLaunchCopiesTheBundleThenTheSceneReplacesTheStartScene) {
  Write(package / HybridSceneChanger::kBundleName, Bundle("Hero"));
  HybridSceneChanger::Prepare();
  ASSERT_TRUE(Platform::GameObject::Find("HybridSceneChanger"));
  // The changer outlives the scene switch until assets are released and the
  // bundle is unloaded.
  bool changerSeenInInitialScene = false;
  ASSERT_TRUE(RunChanger([&] {
    if (ActiveScene() == "InitialScene" && Platform::GameObject::Find("HybridSceneChanger"))
      changerSeenInInitialScene = true;
  }));
  EXPECT_TRUE(changerSeenInInitialScene);
  EXPECT_EQ(ActiveScene(), "InitialScene");
  EXPECT_TRUE(Platform::GameObject::Find("Hero"));
  EXPECT_FALSE(Platform::GameObject::Find("StartThing"));
  EXPECT_EQ(Read(Local()), Bundle("Hero"));
  EXPECT_EQ(Platform::UnloadUnusedAssetsCount(), 1);
  EXPECT_TRUE(AssetBundle::Loaded().empty());
  EXPECT_TRUE(asked.empty());
  HybridSceneChanger::ClearInstance();  // none left: nothing happens
  player.Step();
}

// The scene's activation is switched on in the frame its load reports 0.9,
// and not at 0.5 or 0.89.
TEST_F(ChangerTest, ActivationIsAllowedInTheFrameTheLoadReaches0_9) {
  Write(package / HybridSceneChanger::kBundleName, Bundle("Hero"));
  Write(Local(), Bundle("Hero"));
  Platform::SceneManager::SetLoadingSteps({0.5f, 0.89f});
  std::vector<std::pair<float, bool>> frames;  // the initial scene's load after each frame: progress, allowed
  ASSERT_TRUE(RunChanger([&] {
    auto load = Platform::SceneManager::LastLoad();
    if (load && !load->isDone()) frames.emplace_back(load->progress(), load->allowSceneActivation());
  }));
  EXPECT_EQ(frames, (std::vector<std::pair<float, bool>>{{0.0f, false}, {0.5f, false}, {0.89f, false}, {0.9f, true}}));
  EXPECT_EQ(ActiveScene(), "InitialScene");
}

// While the engine version stays the same the persistent copy is kept as
// it is, even one that differs from the package's; only one that fails to
// load is copied again (once), and the launch goes on with the new copy.
TEST_F(ChangerTest, PersistentCopyIsKeptUnlessItFailsToLoad) {
  struct Case {
    const char* name;
    std::string local;  // persistent copy before the launch
    bool replaced;
    const char* scene;  // the object the initial scene shows
  } cases[] = {
      {"same as the package", Bundle("Hero"), false, "Hero"},
      {"another build's bundle", Bundle("OldHero"), false, "OldHero"},
      {"damaged", std::string("SVXB\x01garbage", 12), true, "Hero"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(persistent);
    Write(package / HybridSceneChanger::kBundleName, Bundle("Hero"));
    Write(Local(), c.local);
    const ino_t before = Inode(Local());
    ASSERT_TRUE(RunChanger());
    EXPECT_EQ(Read(Local()), c.replaced ? Bundle("Hero") : c.local);
    EXPECT_EQ(Inode(Local()) != before, c.replaced);
    EXPECT_TRUE(Platform::GameObject::Find(c.scene));
    EXPECT_TRUE(asked.empty());
    Platform::SceneManager::LoadSceneAsync(0);  // back to the start scene for the next case
    player.Step();
    player.Step();
  }
}

TEST_F(ChangerTest, MissingPackageBundleAsksTheUserUntilItAppears) {
  int frames = 0;
  ASSERT_TRUE(RunChanger([&] {
    if (++frames == 200) Write(package / HybridSceneChanger::kBundleName, Bundle("Hero"));
  }));
  ASSERT_FALSE(asked.empty());
  for (auto& e : asked) EXPECT_EQ(e, "read part1 init bundle failed");
  EXPECT_EQ(ActiveScene(), "InitialScene");
}

TEST_F(ChangerTest, ABundleThatNeverLoadsEndsTheChangerWithoutASceneSwitch) {
  // The package's own copy is broken: one copy, one more after the failed
  // load, and then the changer gives up quietly, as with a missing scene.
  Write(package / HybridSceneChanger::kBundleName, "not a bundle");
  Write(Local(), "not a bundle");
  ASSERT_TRUE(RunChanger());
  EXPECT_EQ(ActiveScene(), "Start");
  EXPECT_TRUE(Platform::GameObject::Find("StartThing"));
  EXPECT_TRUE(asked.empty());
}

}  // namespace
}  // namespace SorvaHybrid
