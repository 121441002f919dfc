/*
 * Drives scene loading, template building and asset bundles through a real Player, one frame per
 * Step. Each test gets a fresh fixture whose build list holds two scenes, and the Marker component
 * records what the loader gave it and how often it was destroyed. Asynchronous work moves only
 * when the player steps, so the tests check state before and after chosen frames.
 */
#include "platform/engine/SceneManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/engine/AssetBundle.h"
#include "platform/engine/Console.h"
#include "platform/engine/Player.h"
#include "platform/engine/Template.h"
#include "platform/engine/World.h"

using namespace Platform;

namespace {
// Probe component: it keeps the fields it was given, and counts OnDestroy calls in a static that
// outlives a test, which is why SetUp zeroes it.
struct Marker : MonoBehaviour {
  SORVA_COMPONENT(Marker)
  std::string text;
  Handle<GameObject> other;
  static inline int destroyed = 0;
  void Deserialize(const nlohmann::json& f, TemplateContext& ctx) override {
    text = f.value("text", "");
    if (f.contains("other")) {
      other = ctx.ResolveHandle<GameObject>(f["other"]);
      // ResolveHandle gives an empty handle for an unknown id and for an object of another type.
      // Failing the context here makes the loader reject the whole template.
      if (!other) ctx.Fail("unresolved reference");
    }
  }
  void RemapReferences(const Remapper& r) override { r(other); }
  void OnDestroy() override { ++destroyed; }
};

// Main refers to a child that comes later in the text. This resolves because fields are read only
// after the complete tree has been built.
const char* kScene = R"({"name": "Initial", "objects": [
  {"name": "Main", "id": "main", "components": [{"type": "Marker", "fields": {"text": "hello", "other": {"$ref": "child"}}}],
   "children": [{"name": "Child", "id": "child", "layer": "UI"}]}]})";

struct SceneTest : ::testing::Test {
  Player player;
  void SetUp() override {
    ComponentRegistry::Register<Marker>("Marker");
    Marker::destroyed = 0;
    SceneManager::SetBuildList({{"Start", R"({"name":"Start","objects":[{"name":"Driver"}]})"}, {"Initial", kScene}});
  }
};
}  // namespace

// Holds a load at 0.9, then releases it. The old scene must stay intact during the hold, and only
// the object marked DontDestroyOnLoad may outlast the activation.
TEST_F(SceneTest, HeldActivationStopsAtPointNineThenSingleLoadKeepsOnlySurvivors) {
  auto* keep = GameObject::Create("Keeper");
  Object::DontDestroyOnLoad(keep);
  auto* lose = GameObject::Create("Loser");
  lose->AddComponent<Marker>();
  Handle<GameObject> hKeep(keep), hLose(lose);

  auto op = SceneManager::LoadSceneAsync("Initial");
  ASSERT_TRUE(op);
  op->SetAllowSceneActivation(false);
  // With no scripted loading steps, 0.9 is reached in the first frame; the other four show that
  // progress stays there.
  for (int i = 0; i < 5; ++i) player.Step();
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_FALSE(op->isDone());
  EXPECT_TRUE(hLose);
  op->SetAllowSceneActivation(true);
  player.Step();
  EXPECT_TRUE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_TRUE(hKeep);
  EXPECT_FALSE(hLose);
  // Only Loser carried a Marker in the old scene, so one call proves it was destroyed once and
  // that the newly loaded Marker is still alive.
  EXPECT_EQ(Marker::destroyed, 1);
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Initial");
  auto* main = GameObject::Find("Main");
  ASSERT_NE(main, nullptr);
  auto* m = main->GetComponent<Marker>();
  EXPECT_EQ(m->text, "hello");
  EXPECT_EQ(m->other.Get(), main->FindChild("Child"));
  EXPECT_EQ(main->FindChild("Child")->layer(), 5);
}

TEST_F(SceneTest, ByBuildIndexAndUnknownScenes) {
  auto op = SceneManager::LoadSceneAsync(0);
  ASSERT_TRUE(op);
  player.StepUntil([&] { return op->isDone(); });
  EXPECT_NE(GameObject::Find("Driver"), nullptr);
  EXPECT_EQ(SceneManager::GetActiveScene()->buildIndex(), 0);
  EXPECT_EQ(SceneManager::LoadSceneAsync(7), nullptr);
  EXPECT_EQ(SceneManager::LoadSceneAsync("Nope"), nullptr);
}

// Every entry must yield an empty handle and a non-empty error. The integer layers include values
// that narrowing would make valid: the low 32 bits of -9223372036854775808 are 0.
TEST_F(SceneTest, MalformedTemplatesGiveNoObject) {
  Console::StartCapture();
  const char* bad[] = {
      "not json",
      "[1,2]",
      R"({"name": 5})",
      R"({"components": [{"type": "NoSuchType"}]})",
      R"({"components": {"type": "Marker"}})",
      R"({"children": [42]})",
      R"({"layer": "NoSuchLayer"})",
      R"({"layer": 32})",
      R"({"layer": -1})",
      R"({"layer": 4294967301})",
      R"({"layer": 18446744073709551615})",
      R"({"layer": -9223372036854775808})",
      R"({"layer": 3.5})",
      R"({"components": [{"type": "Marker", "fields": {"other": {"$ref": "missing"}}}]})",
      R"({"components": [{"type": "Marker", "fields": {"text": 12}}]})",
  };
  for (const char* t : bad) {
    std::string err;
    EXPECT_FALSE(TemplateLoader::Instantiate(std::string(t), nullptr, &err)) << t;
    EXPECT_FALSE(err.empty()) << t;
  }
  // Wraps one node in 200 levels of children, far past the loader's limit of 64, so building must
  // stop with an error instead of recursing on.
  std::string deep = "{\"name\":\"x\"}";
  for (int i = 0; i < 200; ++i) deep = "{\"children\":[" + deep + "]}";
  EXPECT_FALSE(TemplateLoader::Instantiate(deep));
  EXPECT_EQ(Marker::destroyed, 0);  // rejected trees never woke
  // The layers at the ends of the range still build.
  for (int layer : {0, 31}) {
    auto go = TemplateLoader::Instantiate(R"({"layer": )" + std::to_string(layer) + "}");
    ASSERT_TRUE(go) << layer;
    EXPECT_EQ(go->layer(), layer);
  }
}

// Follows a bundle from file to scene load to unload, then feeds in damaged copies. The order
// matters: Hybrid can be loaded only while the bundle is, and its objects must outlive the unload.
TEST_F(SceneTest, BundleAtOffsetHoldsScenesAndAssetsAndRejectsBadBytes) {
  std::string bundle = AssetBundle::Serialize({{AssetBundle::Kind::Scene, "Assets/Scenes/Hybrid.unity", kScene},
                                               {AssetBundle::Kind::Asset, "MessageBox.prefab", R"({"name":"Box"})"}});
  const std::string path = ::testing::TempDir() + "/bundle" + std::to_string(::getpid()) + ".bin";
  // Deletes the file when the test scope ends, also when a failed ASSERT returns early. It keeps a
  // reference, so path must be declared before it.
  struct Remove {
    const std::string& path;
    ~Remove() { std::remove(path.c_str()); }
  } remove{path};
  {
    // A hundred filler bytes put the bundle at offset 100, so offset 0 must fail and offset 100
    // must work.
    std::string withHeader = std::string(100, 'x') + bundle;
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(withHeader.data(), 1, withHeader.size(), f);
    fclose(f);
  }
  EXPECT_EQ(AssetBundle::LoadFromFile(path, 0), nullptr);  // wrong magic at 0
  auto b = AssetBundle::LoadFromFile(path, 100);
  ASSERT_TRUE(b);
  EXPECT_EQ(AssetBundle::LoadFromFile(path, 100), nullptr);  // already loaded
  EXPECT_EQ(*b->LoadAsset("MessageBox.prefab"), R"({"name":"Box"})");
  EXPECT_FALSE(b->LoadAsset("Missing"));
  auto op = SceneManager::LoadSceneAsync("Hybrid");
  ASSERT_TRUE(op);
  player.StepUntil([&] { return op->isDone(); });
  EXPECT_NE(GameObject::Find("Main"), nullptr);
  auto unload = b->UnloadAsync(false);
  EXPECT_EQ(AssetBundle::Loaded().size(), 1u);  // done in the next frame
  player.Step();
  EXPECT_TRUE(unload->isDone());
  EXPECT_TRUE(AssetBundle::Loaded().empty());
  EXPECT_NE(GameObject::Find("Main"), nullptr);  // the running scene's objects stay
  EXPECT_EQ(SceneManager::LoadSceneAsync("Hybrid"), nullptr);

  // Truncated copies, from three bytes up to one byte short of complete, must all be refused.
  for (size_t cut : {size_t(3), size_t(11), bundle.size() / 2, bundle.size() - 1}) {
    EXPECT_EQ(AssetBundle::LoadFromMemory(bundle.substr(0, cut), "cut" + std::to_string(cut)), nullptr) << cut;
  }
  std::string huge = bundle;
  huge[9] = '\x7f';  // entry count far past the bytes
  EXPECT_EQ(AssetBundle::LoadFromMemory(huge, "huge"), nullptr);
}

TEST_F(SceneTest, UnloadUnusedAssetsIsAnAsyncOperation) {
  auto op = UnloadUnusedAssets();
  EXPECT_FALSE(op->isDone());
  player.Step();
  EXPECT_TRUE(op->isDone());
}
