/*
 * Runs extractions end to end with a stepped player, a Java host that records its calls and real
 * files in a temporary folder. The fixture sets up the paths, Extract starts the coroutines and
 * steps the player until they finish, and the tests compare callback names, file contents and
 * recorded calls.
 */
#include "hotupdate/InpackBytesLoader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "base/ResPathDefine.h"
#include "hotupdate/DecodeCoroutine.h"
#include "platform/android/JavaHost.h"
#include "platform/engine/Application.h"
#include "platform/engine/FileUtil.h"
#include "platform/engine/Player.h"
#include "platform/engine/Resources.h"
#include "platform/engine/World.h"

using namespace SorvaHot;
namespace fs = std::filesystem;

namespace {
// Has no behaviour of its own; it is there because coroutines are started on a component.
struct Host : Platform::MonoBehaviour {
  SORVA_COMPONENT(Host)
};

// Members initialise in declaration order, so the player exists before the host object is created.
struct InpackTest : ::testing::Test {
  Platform::Player player;
  Host* host = Platform::GameObject::Create("host")->AddComponent<Host>();
  // The process id keeps test processes that run at the same time out of each other's folders.
  fs::path root = fs::path(::testing::TempDir()) / ("inpack" + std::to_string(::getpid()));
  fs::path local;
  void SetUp() override {
    fs::remove_all(root);
    fs::create_directories(root / "package");
    fs::create_directories(root / "persistent");
    Platform::Application::SetPlatform(Platform::RuntimePlatform::Android);
    Platform::Application::SetStreamingAssetsPath((root / "package").string());
    Platform::Application::SetPersistentDataPath((root / "persistent").string());
    Platform::Resources::Install("RuntimeData", R"({"_customResSubFolder": "res"})");
    Platform::JavaHost::Reset();
    ASSERT_TRUE(ResPathDefine::InitPaths());
    // Read only after InitPaths has succeeded. The empty name yields the folder to which the tests
    // append bundle names.
    local = fs::path(ResPathDefine::BundleToLocalFile(""));
  }
  void TearDown() override { fs::remove_all(root); }
  void Put(const fs::path& p, const std::string& s) { ASSERT_TRUE(Platform::FileUtil::WriteAtomic(p.string(), s)); }
  // Starts one extraction per name, all before the first player step so that they can overlap, and
  // returns the names in callback order. A failed extraction adds nothing, so the result can be
  // shorter than the input.
  std::vector<std::string> Extract(const std::vector<std::string>& names) {
    std::vector<std::string> called;
    int running = static_cast<int>(names.size());
    for (const auto& n : names) {
      // The state is passed as parameters, which live in the coroutine frame. Captures would live
      // in the lambda object, and that is gone once this statement ends.
      host->StartCoroutine([](std::string n, std::vector<std::string>& called, int& running) -> Platform::Routine {
        auto record = [&called](std::string name) { called.push_back(std::move(name)); };
        co_await InpackBytesLoader::RunInpack(n, record);
        --running;
      }(n, called, running));
    }
    // The limit turns a hang into a failed check on running instead of a test that never ends.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (running > 0 && std::chrono::steady_clock::now() < limit) {
      player.Step(0.01);
      // Leaves real time for work outside the player loop, because the loop would otherwise only
      // spin.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(running, 0);
    return called;
  }
  // Scans the whole persistent tree, since a temporary file sits beside its target and bundle
  // names may contain folders.
  bool NoTemporaries() {
    for (auto& e : fs::recursive_directory_iterator(root / "persistent"))
      if (e.path().string().find("@@") != std::string::npos || e.path().string().find("@decode@") != std::string::npos)
        return false;
    return true;
  }
};
}  // namespace

TEST_F(InpackTest, PackagedBundleReplacesTheLocalFileOnce) {
  Put(root / "package" / "hybrid_initial.svxbundle", "packaged bytes");
  // The older content makes the test prove replacement, not just creation.
  Put(local / "hybrid_initial", "older");
  EXPECT_EQ(Extract({"hybrid_initial"}), std::vector<std::string>{"hybrid_initial"});
  EXPECT_EQ(*Platform::FileUtil::ReadAll((local / "hybrid_initial").string()), "packaged bytes");
  EXPECT_TRUE(NoTemporaries());
  // The reader was opened once, then asked for the file by name.
  int opens = 0, reads = 0;
  for (const auto& c : Platform::JavaHost::Calls()) {
    if (c.className != "com.quenlix.Reader") continue;
    if (c.method == "Open") ++opens;
    if (c.method == "ReadToFile") {
      ++reads;
      EXPECT_EQ(c.decoded.at(0), "hybrid_initial.svxbundle");
      // The reader is pointed at a marked temporary name, so the real local file is not touched
      // until the decode step.
      EXPECT_EQ(c.decoded.at(1), (local / "hybrid_initial.svxbundle@@").string());
    }
  }
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(Platform::JavaHost::LiveHandles(), 0);
}

TEST_F(InpackTest, MissingBundleAndUnsafeNamesChangeNothing) {
  Put(local / "gone", "kept");
  // "gone" passes the name check but is not in the package; the other three are refused by the
  // name check itself.
  EXPECT_TRUE(Extract({"gone", "../escape", "/abs", ""}).empty());
  EXPECT_EQ(*Platform::FileUtil::ReadAll((local / "gone").string()), "kept");
  EXPECT_FALSE(fs::exists(root / "escape"));
  EXPECT_TRUE(NoTemporaries());
  // Without the Java layer every extraction ends without a callback.
  Put(root / "package" / "b.svxbundle", "b");
  Platform::JavaHost::SetAbsent("com.quenlix.Reader");
  EXPECT_TRUE(Extract({"b"}).empty());
}

TEST_F(InpackTest, TwoExtractionsInOneFrameBothComplete) {
  Put(root / "package" / "a.svxbundle", std::string(1 << 20, 'a'));
  Put(root / "package" / "b.svxbundle", std::string(1 << 20, 'b'));
  auto called = Extract({"a", "b"});
  // Either extraction may finish first, so the order is removed before comparing.
  std::sort(called.begin(), called.end());
  EXPECT_EQ(called, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Platform::FileUtil::ReadAll((local / "b").string())->size(), 1u << 20);
  EXPECT_TRUE(NoTemporaries());
}

TEST_F(InpackTest, SameFileNameInTwoFoldersUsesTwoTemporaries) {
  // The package reader is asked by file name, so both read "x.svxbundle".
  Put(root / "package" / "x.svxbundle", "x bytes");
  auto called = Extract({"a/x", "b/x"});
  std::sort(called.begin(), called.end());
  EXPECT_EQ(called, (std::vector<std::string>{"a/x", "b/x"}));
  // If both extractions used the same temporary file, the set would collapse to one entry and the
  // comparison would fail.
  std::set<std::string> temporaries;
  for (const auto& c : Platform::JavaHost::Calls())
    if (c.method == "ReadToFile") temporaries.insert(c.decoded.at(1));
  EXPECT_EQ(temporaries, (std::set<std::string>{(local / "a" / "x.svxbundle@@").string(),
                                                (local / "b" / "x.svxbundle@@").string()}));
  EXPECT_EQ(*Platform::FileUtil::ReadAll((local / "a" / "x").string()), "x bytes");
  EXPECT_EQ(*Platform::FileUtil::ReadAll((local / "b" / "x").string()), "x bytes");
  EXPECT_TRUE(NoTemporaries());
}

TEST_F(InpackTest, DecodeFromBytesLeavesNoInputFileBehind) {
  // The second pass aims at a folder chain that does not exist, so the cleanup of the input file
  // is checked for a failed decode too.
  for (bool good : {true, false}) {
    const fs::path out = good ? local / "fromBytes" : root / "persistent" / "no" / "such" / "folder" / "x";
    auto decode = DecodeCoroutine::Create(Bytes{1, 2, 3}, out.string());
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The decode is polled directly; no player step is needed for it to finish.
    while (decode->KeepWaiting() && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    // Stops the test here on a timeout, as the checks below mean nothing while the decode is still
    // running.
    ASSERT_FALSE(decode->KeepWaiting());
    EXPECT_EQ(decode->Success(), good);
    EXPECT_FALSE(fs::exists(out.string() + "_@decode@"));
  }
  EXPECT_EQ(*Platform::FileUtil::ReadAll((local / "fromBytes").string()), std::string("\x01\x02\x03"));
}
