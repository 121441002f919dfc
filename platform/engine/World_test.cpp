#include "platform/engine/World.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/engine/Player.h"

using namespace Platform;

namespace {
std::vector<std::string> g_log;

class Probe : public MonoBehaviour {
 public:
  SORVA_COMPONENT(Probe)
  std::string tag = "p";
  std::function<void(Probe*)> onUpdate, onEnable, onStart;
  Handle<GameObject> target;
  void RemapReferences(const Remapper& r) override { r(target); }

 protected:
  void Awake() override { g_log.push_back(tag + ".Awake"); }
  void OnEnable() override {
    g_log.push_back(tag + ".OnEnable");
    if (onEnable) onEnable(this);
  }
  void Start() override {
    g_log.push_back(tag + ".Start");
    if (onStart) onStart(this);
  }
  void Update() override {
    g_log.push_back(tag + ".Update");
    if (onUpdate) onUpdate(this);
  }
  void LateUpdate() override { g_log.push_back(tag + ".LateUpdate"); }
  void OnDisable() override { g_log.push_back(tag + ".OnDisable"); }
  void OnDestroy() override { g_log.push_back(tag + ".OnDestroy"); }
  void OnApplicationQuit() override { g_log.push_back(tag + ".OnApplicationQuit"); }
};

std::vector<std::string> Take() { return std::exchange(g_log, {}); }
using V = std::vector<std::string>;
}  // namespace

TEST(Lifecycle, EngineOrderFromCreationToDestroy) {
  Player player;
  auto* go = GameObject::Create("a");
  auto* p = go->AddComponent<Probe>();
  EXPECT_EQ(Take(), (V{"p.Awake", "p.OnEnable"}));
  player.Step();
  EXPECT_EQ(Take(), (V{"p.Start", "p.Update", "p.LateUpdate"}));
  player.Step();
  EXPECT_EQ(Take(), (V{"p.Update", "p.LateUpdate"}));
  Handle<Probe> h(p);
  Object::Destroy(go);
  EXPECT_TRUE(h);  // deferred to the end of the frame
  EXPECT_EQ(Take(), V{});
  player.Step();
  // Destroyed objects get no more updates; enabled ones are disabled first.
  EXPECT_EQ(Take(), (V{"p.OnDisable", "p.OnDestroy"}));
  EXPECT_FALSE(h);
}

TEST(Lifecycle, ApplicationQuitReachesWokenBehavioursOfActiveObjectsWhenThePlayerEnds) {
  {
    Player player;
    GameObject::Create("a")->AddComponent<Probe>()->tag = "a";
    auto* survivor = GameObject::Create("s");
    survivor->AddComponent<Probe>()->tag = "s";
    Object::DontDestroyOnLoad(survivor);
    auto* off = GameObject::Create("off");
    off->SetActive(false);
    off->AddComponent<Probe>()->tag = "off";  // never woke
    player.Step();
    Take();
  }
  auto log = Take();
  std::erase_if(log, [](const std::string& l) { return !l.ends_with("OnApplicationQuit"); });
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (V{"a.OnApplicationQuit", "s.OnApplicationQuit"}));
}

TEST(Lifecycle, TransitionsTable) {
  struct Case {
    const char* name;
    std::function<void(GameObject*, Probe*)> act;
    V expected;
  };
  std::vector<Case> cases = {
      {"disable component", [](GameObject*, Probe* p) { p->SetEnabled(false); }, {"p.OnDisable"}},
      {"disable twice", [](GameObject*, Probe* p) { p->SetEnabled(false); p->SetEnabled(false); }, {"p.OnDisable"}},
      {"deactivate object", [](GameObject* g, Probe*) { g->SetActive(false); }, {"p.OnDisable"}},
      {"deactivate and reactivate", [](GameObject* g, Probe*) { g->SetActive(false); g->SetActive(true); },
       {"p.OnDisable", "p.OnEnable"}},
      {"disable then destroy now", [](GameObject*, Probe* p) { p->SetEnabled(false); Object::DestroyImmediate(p); },
       {"p.OnDisable", "p.OnDestroy"}},
      {"destroy component now", [](GameObject*, Probe* p) { Object::DestroyImmediate(p); },
       {"p.OnDisable", "p.OnDestroy"}},
  };
  for (auto& c : cases) {
    Player player;
    auto* go = GameObject::Create("a");
    auto* p = go->AddComponent<Probe>();
    player.Step();
    Take();
    c.act(go, p);
    EXPECT_EQ(Take(), c.expected) << c.name;
  }
}

TEST(Lifecycle, InactiveObjectWakesOnFirstActivationAndStartsBeforeFirstUpdate) {
  Player player;
  auto* go = GameObject::Create("a");
  go->SetActive(false);
  go->AddComponent<Probe>();
  player.Step();
  EXPECT_EQ(Take(), V{});
  go->SetActive(true);
  EXPECT_EQ(Take(), (V{"p.Awake", "p.OnEnable"}));
  player.Step();
  EXPECT_EQ(Take(), (V{"p.Start", "p.Update", "p.LateUpdate"}));
}

TEST(Lifecycle, EnableAndDestroyFromInsideAnotherCallback) {
  Player player;
  auto* a = GameObject::Create("a");
  auto* b = GameObject::Create("b");
  auto* pa = a->AddComponent<Probe>();
  auto* pb = b->AddComponent<Probe>();
  pa->tag = "a";
  pb->tag = "b";
  player.Step();
  Take();
  Handle<Probe> hb(pb);
  pa->onUpdate = [hb](Probe*) {
    if (hb) hb->SetEnabled(false);  // b is disabled before its own Update
  };
  player.Step();
  EXPECT_EQ(Take(), (V{"a.Update", "b.OnDisable", "a.LateUpdate"}));
  pa->onUpdate = [b](Probe*) { Object::Destroy(b); };
  hb->SetEnabled(true);
  Take();
  player.Step();
  EXPECT_EQ(Take(), (V{"a.Update", "a.LateUpdate", "b.OnDisable", "b.OnDestroy"}));
  EXPECT_FALSE(hb);
}

TEST(Objects, IdsAreNeverReusedAndHandlesGoEmpty) {
  Player player;
  std::set<ObjectId> seen;
  for (int i = 0; i < 50; ++i) {
    auto* go = GameObject::Create("x");
    EXPECT_TRUE(seen.insert(go->GetInstanceID()).second);
    Object::DestroyImmediate(go);
  }
  Handle<GameObject> h(GameObject::Create("y"));
  Object::DestroyImmediate(h.Get());
  EXPECT_FALSE(h);
  EXPECT_EQ(h.Get(), nullptr);
}

TEST(Objects, FindByExactNameSkipsInactive) {
  Player player;
  auto* root = GameObject::Create("Root");
  auto* child = GameObject::Create("Child", root);
  GameObject::Create("Childish", root);
  EXPECT_EQ(GameObject::Find("Child"), child);
  EXPECT_EQ(GameObject::Find("Chil"), nullptr);
  child->SetActive(false);
  EXPECT_EQ(GameObject::Find("Child"), nullptr);
  EXPECT_EQ(root->FindChild("Child"), child);
}

TEST(Objects, InstantiateCopiesTreeAndRemapsInnerReferences) {
  Player player;
  auto* outside = GameObject::Create("Outside");
  auto* root = GameObject::Create("Root");
  auto* child = GameObject::Create("Child", root);
  auto* p1 = root->AddComponent<Probe>();
  p1->target = Handle<GameObject>(child);
  auto* p2 = child->AddComponent<Probe>();
  p2->target = Handle<GameObject>(outside);
  Take();
  auto* copy = GameObject::Instantiate(root);
  EXPECT_EQ(Take(), (V{"p.Awake", "p.OnEnable", "p.Awake", "p.OnEnable"}));
  ASSERT_NE(copy, root);
  auto* cp1 = copy->GetComponent<Probe>();
  GameObject* copyChild = copy->FindChild("Child");
  ASSERT_NE(copyChild, nullptr);
  EXPECT_EQ(cp1->target.Get(), copyChild);  // inside: remapped
  EXPECT_EQ(copyChild->GetComponent<Probe>()->target.Get(), outside);  // outside: kept
  EXPECT_NE(cp1->GetInstanceID(), p1->GetInstanceID());
  // The copies run their own Start and Updates.
  player.Step();
  EXPECT_EQ(Take(), (V{"p.Start", "p.Start", "p.Start", "p.Start", "p.Update", "p.Update", "p.Update", "p.Update",
                       "p.LateUpdate", "p.LateUpdate", "p.LateUpdate", "p.LateUpdate"}));
}

TEST(Objects, LayersByName) {
  EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
  EXPECT_EQ(LayerMask::NameToLayer("FocusSp"), -1);
  LayerMask::SetLayerName(9, "FocusSp");
  EXPECT_EQ(LayerMask::NameToLayer("FocusSp"), 9);
  EXPECT_EQ(LayerMask::LayerToName(9), "FocusSp");
}

TEST(Objects, HandleConversionAfterDestroyReadsEmpty) {
  Player player;
  auto* go = GameObject::Create("owner");
  const Handle<Probe> owner(go->AddComponent<Probe>());
  Object::Destroy(go);
  player.Step();
  EXPECT_FALSE(owner);
  Handle<Object> asObject(owner);
  EXPECT_FALSE(asObject);
}
