#include "platform/ui/UITweener.h"

#include <gtest/gtest.h>

#include "platform/engine/Player.h"
#include "platform/engine/Time.h"
#include "platform/ui/UILabel.h"

using namespace Platform;

TEST(Tween, PlaysAfterItsDelayFinishesOnceAndPlaysBack) {
  Player player;
  auto* go = GameObject::Create("toast");
  auto* tween = go->AddComponent<TweenScale>();
  tween->from = {0, 0, 0};
  tween->to = {2, 2, 2};
  tween->duration = 1;
  tween->delay = 0.5f;
  int finished = 0;
  tween->onFinished.push_back({{}, "", [&] {
                                 ++finished;
                                 EXPECT_EQ(UITweener::current, tween);
                               }});
  auto scale = [&] { return UITransformOf(go).localScale.x; };
  // Frames of 0.25 s; the first frame starts the delay, during which the
  // object keeps its scale.
  const float expected[] = {1, 1, 0, 0.5f, 1, 1.5f, 2, 2, 2};
  for (float e : expected) {
    player.Step(0.25);
    EXPECT_NEAR(scale(), e, 1e-4) << Time::unscaledTime();
  }
  EXPECT_FALSE(tween->enabled());
  EXPECT_EQ(finished, 1);

  // Played back: the delay counts again, then it shrinks to `from` and the
  // finish handler may destroy the object.
  tween->onFinished = {{{}, "", [&] { Object::Destroy(go); }}};
  tween->delay = 1.5f;
  tween->PlayReverse();
  Handle<GameObject> toast(go);
  EXPECT_TRUE(player.StepUntil([&] { return !toast; }, 100, 0.25));
  EXPECT_NEAR(Time::unscaledTime(), 2.25 + 0.25 + 1.5 + 1, 1e-6);
}

TEST(Tween, StylesAndTimeScale) {
  Player player;
  auto* label = GameObject::Create("l")->AddComponent<UILabel>();
  auto* alpha = label->gameObject()->AddComponent<TweenAlpha>();
  alpha->from = 0;
  alpha->to = 1;
  alpha->style = UITweener::Style::PingPong;
  player.Step(0.5);  // starts
  player.Step(0.75);
  EXPECT_NEAR(label->color.a, 0.75f, 1e-4);
  player.Step(0.5);  // past the end: comes back
  EXPECT_NEAR(label->color.a, 0.75f, 1e-4);
  EXPECT_FALSE(alpha->forward());

  auto* pos = GameObject::Create("p")->AddComponent<TweenPosition>();
  pos->to = {10, 0, 0};
  pos->style = UITweener::Style::Loop;
  pos->ignoreTimeScale = false;
  Time::SetTimeScale(0);
  player.Step(0.5);
  player.Step(0.5);
  EXPECT_EQ(UITransformOf(pos->gameObject()).localPosition.x, 0);  // scaled time stands still
  Time::SetTimeScale(1);
  player.Step(0.5);
  player.Step(0.75);
  EXPECT_NEAR(UITransformOf(pos->gameObject()).localPosition.x, 2.5f, 1e-4);  // 1.25 s, wrapped
  EXPECT_TRUE(pos->enabled());
  Time::SetTimeScale(1);
}
