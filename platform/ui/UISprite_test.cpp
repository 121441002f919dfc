/*
 * Drives one sprite through a table of steps and compares the atlas reports of each step with an
 * expected list. The steps share the sprite, its object and the report log, so their order
 * matters: each starts from the state the one before it left.
 */
#include "platform/ui/UISprite.h"

#include <gtest/gtest.h>

#include "platform/engine/Player.h"
#include "platform/ui/UIHooks.h"

using namespace Platform;

TEST(SpriteAtlas, ReportsUseOnEnableDisableAndReplacement) {
  Player player;
  struct Report {
    bool flag;
    std::string atlas;
    bool operator==(const Report&) const = default;
  };
  std::vector<Report> reports;
  Handle<GameObject> reportedObject;
  UIHooks::SetAtlasReporter([&](bool flag, const std::string& atlas, Handle<GameObject> obj) {
    reports.push_back({flag, atlas});
    reportedObject = obj;
  });
  auto* go = GameObject::Create("s");
  // Inactive before the sprite is added, so the first enable comes from the "activate" step, when
  // atlas A is already set.
  go->SetActive(false);
  auto* sprite = go->AddComponent<UISprite>();
  sprite->SetAtlas("A");  // inactive: nothing to report yet

  using R = std::vector<Report>;
  struct Step {
    const char* what;
    std::function<void()> act;
    R expected;
  } steps[] = {
      {"activate", [&] { go->SetActive(true); }, R{{true, "A"}}},
      {"replace", [&] { sprite->SetAtlas("B"); }, R{{false, "A"}, {true, "B"}}},
      {"same atlas", [&] { sprite->SetAtlas("B"); }, R{}},
      {"clear", [&] { sprite->SetAtlas(""); }, R{{false, "B"}}},
      {"from none", [&] { sprite->SetAtlas("C"); }, R{{true, "C"}}},
      {"disable", [&] { sprite->SetEnabled(false); }, R{{false, "C"}}},
      {"replace while disabled", [&] { sprite->SetAtlas("D"); }, R{}},
      {"enable", [&] { sprite->SetEnabled(true); }, R{{true, "D"}}},
      {"deactivate object", [&] { go->SetActive(false); }, R{{false, "D"}}},
      {"destroy while inactive", [&] { Object::Destroy(go); player.Step(); }, R{}},
  };
  for (auto& s : steps) {
    reports.clear();
    s.act();
    EXPECT_EQ(reports, s.expected) << s.what;
    // The last step destroys go, and its empty list keeps go from being read here afterwards.
    if (!s.expected.empty()) {
      EXPECT_EQ(reportedObject.id(), go->GetInstanceID()) << s.what;
    }
  }

  // A sprite without an atlas still reports, with an empty name.
  reports.clear();
  auto* bare = GameObject::Create("bare")->AddComponent<UISprite>();
  Object::Destroy(bare->gameObject());
  player.Step();
  EXPECT_EQ(reports, (R{{true, ""}, {false, ""}}));
  // The reporter holds this test's locals by reference, so it must not stay installed past the
  // end.
  UIHooks::Reset();
}
