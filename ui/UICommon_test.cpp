/*
 * Opens message boxes, preserve boxes and toasts from templates that the fixture's bundle
 * supplies, then checks positions, stacking, clicks, timing and cleanup. A test usually opens a
 * box, clicks a child by name, advances the fixture's player and reads the result through handles.
 * A handle turns false once its object is destroyed, so checks for closed boxes come after a Step.
 * The box stack and its two counters are static in UICommon, so tests that loop over several rows
 * empty the stack before the next one.
 */
#include "ui/UICommon.h"

#include <gtest/gtest.h>

#include "platform/engine/Application.h"
#include "platform/engine/World.h"
#include "platform/render/Camera.h"
#include "platform/render/Transform.h"
#include "platform/sdk/AIHelpSupport.h"
#include "ui/DialogTestKit_test.h"
#include "ui/NetworkLogShow.h"
#include "ui/PreserveMessageBox.h"
#include "ui/ToastUI.h"

namespace SorvaHot {
namespace {

using Platform::GameObject;
using Platform::Handle;

// Each callback appends the box title and button number, such as "two:2", so one vector shows
// which button ran and in what order. The callbacks hold a pointer to the fixture.
struct UICommonTest : dialogtest::DialogFixture {
  std::vector<std::string> clicks;

  // Both callbacks are passed even for a one-button box, so the number of buttons depends on the
  // second text alone. The lambdas copy the title because the parameter is a reference that ends
  // with this call.
  Handle<MessageBox> Open(const std::string& title, std::optional<std::string> second = std::nullopt, int seconds = 0,
                          bool contact = false, bool network = false) {
    return UICommon::ShowMessageBox(
        title, "ok", [this, title](MessageBox*) { clicks.push_back(title + ":1"); }, second,
        [this, title](MessageBox*) { clicks.push_back(title + ":2"); }, seconds, contact, network);
  }
  static glm::vec3 Pos(const Handle<MessageBoxButton>& b) { return Platform::UITransformOf(b->gameObject()).localPosition; }
  static float Z(const Handle<MessageBox>& b) { return Platform::UITransformOf(b->gameObject()).localPosition.z; }
  static float CameraDepth(const Handle<MessageBox>& b) { return b->gameObject()->GetComponentInChildren<Platform::Camera>()->depth(); }
  // Counts live root objects with this name over all scenes. Roots already marked for destruction
  // are skipped, so a count taken before they vanish is still right.
  int Roots(const std::string& name) {
    int n = 0;
    for (auto* s : Platform::World::Get().Scenes())
      for (auto& r : s->roots())
        if (r->name() == name && !r->IsDestroying()) ++n;
    return n;
  }
};

TEST_F(UICommonTest, ButtonsSitByTheSecondTextAndClicksHandTheBoxToTheCallbackWithoutClosingIt) {
  auto one = Open("one");
  ASSERT_TRUE(one);
  // Comparing the whole list also proves that one box makes exactly one template request.
  EXPECT_EQ(bundle->requests, std::vector<std::string>{"MessageBox.prefab no-smobe"});
  EXPECT_EQ(Text(one->titleLabel), "one");
  EXPECT_EQ(Pos(one->button1), glm::vec3(0, -121, 0));
  EXPECT_FALSE(one->button2->gameObject()->activeSelf());
  EXPECT_FALSE(one->officalButton->gameObject()->activeSelf());
  EXPECT_FALSE(one->networkButton->gameObject()->activeSelf());
  // An empty string still fills the optional, so this box gets two buttons at x -180 and 180,
  // where a single button sits at x 0.
  auto two = Open("two", "");
  EXPECT_EQ(Pos(two->button1), glm::vec3(-180, -121, 0));
  EXPECT_EQ(Pos(two->button2), glm::vec3(180, -121, 0));
  EXPECT_TRUE(two->button2->gameObject()->activeSelf());
  player.Step();
  EXPECT_FALSE(one->timerLabel->gameObject()->activeSelf());
  EXPECT_EQ(Text(one->uidLabel), "u-77");
  // The second button is clicked first. The order "two:2", "two:1" then shows that each button has
  // its own callback and that the first click left the box open for the other.
  ASSERT_TRUE(ClickChild(two->gameObject(), "Button2"));
  ASSERT_TRUE(ClickChild(two->gameObject(), "Button1"));
  player.Step();
  EXPECT_EQ(clicks, (std::vector<std::string>{"two:2", "two:1"}));
  EXPECT_TRUE(two);
}

TEST_F(UICommonTest, EachBoxTakesTheNextDistanceAndCameraDepth) {
  // Declarators are initialised from left to right, so a is the oldest box and c the newest.
  auto a = Open("a"), b = Open("b"), c = Open("c");
  EXPECT_EQ((std::vector<float>{Z(a), Z(b), Z(c)}), (std::vector<float>{0, 200, 400}));
  EXPECT_EQ((std::vector<float>{CameraDepth(a), CameraDepth(b), CameraDepth(c)}), (std::vector<float>{10, 11, 12}));
  // The counters hold what the next box will get, not what the top box has: three boxes at steps
  // of 200 give 600, and a camera depth starting at 10 gives 13.
  EXPECT_EQ(UICommon::currentMessageBoxZ, 600);
  EXPECT_EQ(UICommon::currentMessageBoxCameraDepth, 13);
}

TEST_F(UICommonTest, ClosingABoxClosesEveryBoxOpenedAfterIt) {
  // Each row closes one of three boxes by index. Closing index 1 takes the last two along and
  // leaves one box, so the next box gets the second slot: distance 200 and camera depth 11.
  struct Case {
    int closed;
    std::vector<bool> alive;
    float nextZ, nextDepth;
  } cases[] = {{0, {false, false, false}, 0, 10}, {1, {true, false, false}, 200, 11}, {2, {true, true, false}, 400, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.closed);
    std::vector<Handle<MessageBox>> boxes{Open("a"), Open("b"), Open("c")};
    boxes[c.closed]->Close();
    player.Step();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<bool>(boxes[i]), c.alive[i]) << i;
    auto next = Open("next");
    EXPECT_EQ(Z(next), c.nextZ);
    EXPECT_EQ(CameraDepth(next), c.nextDepth);
    // Back to an empty stack for the next row.
    UICommon::messageBoxStack.front()->Close();
    player.Step();
    EXPECT_TRUE(UICommon::messageBoxStack.empty());
    EXPECT_EQ(UICommon::currentMessageBoxZ, 0);
    EXPECT_EQ(UICommon::currentMessageBoxCameraDepth, 10);
  }
}

TEST_F(UICommonTest, ABoxDestroyedOtherwiseKeepsItsSlotUntilABoxBelowCloses) {
  auto a = Open("a"), b = Open("b");
  Platform::Object::Destroy(b->gameObject());
  player.Step();
  auto c = Open("c");
  // The destroyed b still holds 200, so c goes to 400 and not into the gap.
  EXPECT_EQ(Z(c), 400);
  a->Close();
  player.Step();
  // c was opened after a and goes with it. The stale entry for b leaves the stack at the same
  // time.
  EXPECT_FALSE(c);
  EXPECT_TRUE(UICommon::messageBoxStack.empty());
}

TEST_F(UICommonTest, RemovingABoxThatIsNotOnTheStackChangesNothing) {
  auto a = Open("a"), b = Open("b"), x = Open("x");
  UICommon::RemoveMessageBox(x.Get());  // the top box leaves; its object stays
  // x has already left the stack, so all three calls name something that is not on it. The cast is
  // needed because a braced list in a range for must have a single element type.
  for (MessageBox* gone : {x.Get(), x.Get(), static_cast<MessageBox*>(nullptr)}) {
    UICommon::RemoveMessageBox(gone);
    player.Step();
    ASSERT_EQ(UICommon::messageBoxStack.size(), 2u);
    EXPECT_EQ(UICommon::messageBoxStack[0].Get(), a.Get());
    EXPECT_EQ(UICommon::messageBoxStack[1].Get(), b.Get());
    EXPECT_TRUE(a && b && x);
    // Two boxes remain, so the counters read 2 * 200 = 400 and 10 + 2 = 12, and repeated removals
    // must not lower them further.
    EXPECT_EQ(UICommon::currentMessageBoxZ, 400);
    EXPECT_EQ(UICommon::currentMessageBoxCameraDepth, 12);
  }
}

TEST_F(UICommonTest, MaskClosesOnlyBoxesThatAskForIt) {
  for (bool outside : {false, true}) {
    auto box = Open("m");
    box->outSideClosed = outside;
    ASSERT_TRUE(ClickChild(box->gameObject(), "Mask"));
    player.Step();
    EXPECT_EQ(static_cast<bool>(box), !outside);
    // With outSideClosed false the mask click leaves the box open, so it is closed here before the
    // next pass. In the other pass the handle is already empty.
    if (box) box->Close();
    player.Step();
  }
}

TEST_F(UICommonTest, CountdownShowsEverySecondThenHidesAndTheBoxStays) {
  auto box = Open("t", std::nullopt, 3);
  std::vector<std::string> seen;
  // Forty steps of 0.1 s cover four seconds, enough to run past the three-second countdown. Only
  // changes of text are stored, so the list holds each state once however many frames it lasts.
  for (int i = 0; i < 40; ++i) {
    player.Step(0.1);
    const auto* label = box->timerLabel.Get();
    std::string now = label->gameObject()->activeSelf() ? label->text() : "hidden";
    if (seen.empty() || seen.back() != now) seen.push_back(now);
  }
  // The label goes from one second straight to hidden; "00:00:00" is never seen.
  EXPECT_EQ(seen, (std::vector<std::string>{"00:00:03", "00:00:02", "00:00:01", "hidden"}));
  EXPECT_TRUE(box);
  EXPECT_EQ(MessageBox::TimeSpanText(65), "00:01:05");
  // One day plus 3661 s, which is 1 h, 1 min and 1 s. The day count is put in front with a dot and
  // without padding.
  EXPECT_EQ(MessageBox::TimeSpanText(86400 + 3661), "1.01:01:01");
}

TEST_F(UICommonTest, SupportOpensAfterMoreThanEightSecondsElseATellsToWait) {
  // Time passes before the box opens, so a wait counted from before this step would read at least
  // 8.5 s at the first click and wrongly open support.
  player.Step(0.5);
  // Clears earlier calls so that the Init count below belongs to this box alone.
  Platform::AIHelpSupport::Recorder().Reset();
  auto box = Open("help", std::nullopt, 0, true);
  EXPECT_TRUE(box->officalButton->gameObject()->activeSelf());
  EXPECT_EQ(Text(box->officalButton->label), "L:Contact_Official");
  EXPECT_EQ(Platform::AIHelpSupport::Recorder().Count("Init"), 1);
  player.Step(8.0);  // exactly 8.0 s since the SDK was started for this box
  ASSERT_TRUE(ClickChild(box->gameObject(), "Official"));
  EXPECT_EQ(bundle->requests.back(), "ToastUI.prefab");
  EXPECT_EQ(Platform::AIHelpSupport::Recorder().Count("ShowAllFAQSections"), 0);
  ASSERT_EQ(Roots("ToastUI"), 1);
  // Now 8.25 s have passed, which is over the limit. The step sizes 0.5, 8.0 and 0.25 are exact in
  // binary, so rounding cannot blur the boundary.
  player.Step(0.25);
  ASSERT_TRUE(ClickChild(box->gameObject(), "Official"));
  EXPECT_EQ(Platform::AIHelpSupport::Recorder().Count("ShowAllFAQSections"), 1);
  EXPECT_TRUE(box);
}

TEST_F(UICommonTest, NetworkButtonShowsTheLogViewerOnce) {
  auto box = Open("net", std::nullopt, 0, false, true);
  EXPECT_EQ(Text(box->networkButton->label), "L:Network_Detection");
  ASSERT_TRUE(ClickChild(box->gameObject(), "Network"));
  EXPECT_TRUE(NetworkLogShow::Shown());
  // A second click while the viewer is up must not create another one, hence the single root
  // below.
  ASSERT_TRUE(ClickChild(box->gameObject(), "Network"));
  EXPECT_EQ(Roots("NetworkLogShow"), 1);
}

TEST_F(UICommonTest, ToastShrinksAndGoesAfterItsTemplateAsksForIt) {
  UICommon::ShowToast("hello");
  auto* root = Platform::GameObject::Find("ToastUI");
  ASSERT_TRUE(root);
  // The toast destroys itself later, so it is watched through a handle; a raw pointer would dangle
  // by the final check.
  Handle<ToastUI> toast(root->GetComponent<ToastUI>());
  EXPECT_EQ(Text(toast->label), "hello");
  // 0.25 s opening, then 1.5 s more before a 0.25 s shrink.
  for (int i = 0; i < 18; ++i) player.Step(0.1);
  // After 1.8 s the shrink, which starts at 1.75 s, is still running. It ends at 2.0 s, and the
  // six further steps reach 2.4 s.
  EXPECT_TRUE(toast);
  for (int i = 0; i < 6; ++i) player.Step(0.1);
  EXPECT_FALSE(toast);
}

TEST_F(UICommonTest, ToastWithoutATweenStaysAsLongBeforeItGoes) {
  auto noTween = dialogtest::TemplateBundle::Sample("ToastUI");
  // Erasing by index moves later components down, so index 2 on the next line is the component
  // that was at 3. Swapping the two lines would edit the wrong one.
  noTween["components"].erase(2);
  noTween["components"][2]["fields"].erase("tweenScale");
  bundle->overrides["ToastUI"] = noTween;
  UICommon::ShowToast("hello");
  auto* root = Platform::GameObject::Find("ToastUI");
  ASSERT_TRUE(root);
  Handle<ToastUI> toast(root->GetComponent<ToastUI>());
  ASSERT_TRUE(toast);
  ASSERT_FALSE(toast->tweenScale);
  player.Step(0.1);
  // With the tween removed, the test makes this call itself to start the wait. The toast is still
  // there 1.4 s later and gone by 1.6 s.
  toast->TweenReverse();
  for (int i = 0; i < 14; ++i) player.Step(0.1);
  EXPECT_TRUE(toast);
  for (int i = 0; i < 2; ++i) player.Step(0.1);
  EXPECT_FALSE(toast);
}

TEST_F(UICommonTest, PreserveBoxMakesOneIconPerLinkPairAndOpensOnlySafeLinks) {
  // Five entries make two pairs; the last name has no link and gets no icon.
  const std::vector<std::string> links = {"logo_fb",      "https://fb.example/a b c", "logo_discord",
                                          "javascript:alert(1)", "dangling"};
  auto box = UICommon::ShowPreserveMessageBox("p", links, "ok", {}, "tip!");
  ASSERT_TRUE(box);
  auto* preserve = dynamic_cast<PreserveMessageBox*>(box.Get());
  ASSERT_TRUE(preserve);
  EXPECT_EQ(bundle->requests.front(), "PreserveMessageBox.prefab no-smobe");
  EXPECT_EQ(Text(preserve->tipLabel), "tip!");
  // A single button in the preserve box sits at the origin, whereas the plain box puts it at y
  // -121.
  EXPECT_EQ(Pos(box->button1), glm::vec3(0, 0, 0));
  auto icons = preserve->iconGrid->GetChildList();
  ASSERT_EQ(icons.size(), 3u);  // two link pairs and the support icon
  EXPECT_EQ(icons[0]->name(), "Facebook");
  EXPECT_EQ(icons[1]->name(), "Discord");
  EXPECT_EQ(icons[2]->name(), "Icon");  // "logo_aihelp" takes the generic template
  for (auto* icon : icons) Platform::UIEvents::Click(icon);
  // Three icons are clicked but one address opens, with its spaces escaped as %20. The script link
  // and the support icon add nothing to the list.
  EXPECT_EQ(Platform::Application::OpenedURLs(), std::vector<std::string>{"https://fb.example/a%20b%20c"});
}

TEST_F(UICommonTest, PreserveBoxWithoutTheSupportIconKeepsOnlyTheLinks) {
  Platform::AIHelpSupport::Recorder().Reset();
  auto box = UICommon::ShowPreserveMessageBox("p", std::vector<std::string>{"logo_fb", "https://fb.example/", "x", "https://x.example/"},
                                              "ok", {}, "", std::nullopt, {}, 0, /*showAIHelpBtn=*/false);
  auto* preserve = dynamic_cast<PreserveMessageBox*>(box.Get());
  ASSERT_TRUE(preserve);
  auto icons = preserve->iconGrid->GetChildList();
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_EQ(icons[0]->name(), "Facebook");
  // A sprite name without an icon template of its own falls back to the generic one.
  EXPECT_EQ(icons[1]->name(), "Icon");
  EXPECT_EQ(Platform::AIHelpSupport::Recorder().Count("Init"), 0) << "no support icon: the support SDK is not set up";
}

TEST_F(UICommonTest, LinksOpenUnlessTheirSchemeRunsScriptOrReadsFiles) {
  // The scheme is compared as a whole word, so "javascripts:x" opens. Letter case, leading blanks
  // or control characters, line breaks inside the scheme and percent escapes must not hide it: %4a
  // is "j", so "%4aavascript:x" counts as javascript. A script scheme later in the address, as in
  // a query, does not matter.
  struct Case {
    const char* url;
    bool opens;
  } cases[] = {// web, mail, phone, store and app links, and what is no URL at all
               {"https://discord.gg/x", true}, {"HTTP://Example.test/", true}, {"http:/x", true},
               {"mailto:help@example.test", true}, {"tel:+15550100", true}, {"market://details?id=x", true},
               {"intent://x#Intent;end", true}, {"sorvatest://event/1", true}, {"fb://page/1", true},
               {"/relative/path", true}, {"", true}, {"https://a.test/\nb", true},
               {"https://a.test/?next=javascript:x", true}, {"javascripts:x", true}, {"datas:x", true},
               // script and local files, however they are dressed
               {"javascript:alert(1)", false}, {"JavaScript:alert(1)", false}, {"vbscript:msgbox(1)", false},
               {"data:text/html,<script>x</script>", false}, {"DATA:,x", false}, {"file:///etc/passwd", false},
               {"content://com.example.provider/x", false}, {" javascript:x", false}, {"\x01\x1f javascript:x", false},
               {"\tjava\nscr\ript:x", false}, {"%20javascript:x", false}, {"%4aavascript:x", false},
               {"\x7f file:///x", false}};
  for (const auto& c : cases) EXPECT_EQ(DialogSettings::MayOpenLink(c.url), c.opens) << c.url;

  // Through the preserve box: a support mail link opens, a script link does not.
  auto box = UICommon::ShowPreserveMessageBox(
      "p", std::vector<std::string>{"logo_fb", "mailto:help@example.test", "logo_discord", "javascript:alert(1)"}, "ok",
      {}, "tip", std::nullopt, {}, 0, false);
  ASSERT_TRUE(box);
  auto* preserve = dynamic_cast<PreserveMessageBox*>(box.Get());
  ASSERT_TRUE(preserve);
  for (auto* icon : preserve->iconGrid->GetChildList()) Platform::UIEvents::Click(icon);
  EXPECT_EQ(Platform::Application::OpenedURLs(), std::vector<std::string>{"mailto:help@example.test"});
}

TEST_F(UICommonTest, PreserveBoxFallsBackToThePlainBox) {
  // Withholding only this template leaves the plain one available. The box then takes the plain
  // layout, with the first of two buttons at x -180, y -121.
  bundle->withheld = {"PreserveMessageBox"};
  auto box = UICommon::ShowPreserveMessageBox("p", std::nullopt, "ok", {}, "tip", "no");
  ASSERT_TRUE(box);
  EXPECT_FALSE(dynamic_cast<PreserveMessageBox*>(box.Get()));
  EXPECT_EQ(Pos(box->button1), glm::vec3(-180, -121, 0));
}

TEST_F(UICommonTest, BrokenOrMissingTemplatesShowNothing) {
  auto noComponent = dialogtest::TemplateBundle::Sample("MessageBox");
  // Index 2 is the component whose fields hold titleLabel and button2, as the edits below show.
  // Without it the template has no box to fill.
  noComponent["components"].erase(2);
  auto noTitle = dialogtest::TemplateBundle::Sample("MessageBox");
  noTitle["components"][2]["fields"].erase("titleLabel");
  auto noSecond = dialogtest::TemplateBundle::Sample("MessageBox");
  noSecond["components"][2]["fields"].erase("button2");
  // A missing second button matters only when a second text is given, so the same template fails
  // in one row and shows in the next.
  struct Case {
    const char* what;
    std::optional<nlohmann::json> tmpl;  // none: withheld
    std::optional<std::string> second;
    bool shows;
  } cases[] = {{"withheld", std::nullopt, std::nullopt, false}, {"no component", noComponent, std::nullopt, false},
               {"no title", noTitle, std::nullopt, false},       {"no second button, two asked", noSecond, "no", false},
               {"no second button, one asked", noSecond, std::nullopt, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bundle->withheld.clear();
    bundle->overrides.clear();
    if (c.tmpl) {
      bundle->overrides["MessageBox"] = *c.tmpl;
    } else {
      // The toast template is withheld too, so ShowToast below also runs without a template in
      // this row.
      bundle->withheld = {"MessageBox", "ToastUI"};
    }
    auto box = Open("x", c.second);
    player.Step();
    EXPECT_EQ(static_cast<bool>(box), c.shows);
    // A copy that could not be filled must be destroyed, not left in the scene, and must not take
    // a slot on the stack.
    EXPECT_EQ(Roots("MessageBox"), c.shows ? 1 : 0);
    EXPECT_EQ(UICommon::messageBoxStack.size(), c.shows ? 1u : 0u);
    if (box) box->Close();
    UICommon::ShowToast("t");
    player.Step();
  }
}

TEST_F(UICommonTest, ObjectHelpers) {
  auto* root = GameObject::Create("root");
  auto* a = GameObject::Create("a", root);
  a->SetLayer(3);
  UICommon::SetObjectLayer(root, 0);  // already 0: the child keeps its layer
  EXPECT_EQ(a->layer(), 3);
  // The root's layer really changes this time, so the call goes on to the child and moves it from
  // 3 to 5.
  UICommon::SetObjectLayer(root, 5);
  EXPECT_EQ(a->layer(), 5);

  auto* moved = GameObject::Create("moved");
  auto& t = Platform::UITransformOf(moved);
  t.localPosition = {4, 5, 6};
  t.localScale = {2, 2, 2};
  // With notReset true only the scale becomes 1 and the position stays. The later call without the
  // flag also moves the object to the origin.
  UICommon::AddToParent(moved, a, true);
  EXPECT_EQ(moved->parent(), a);
  EXPECT_EQ(t.localScale, glm::vec3(1));
  EXPECT_EQ(t.localPosition, glm::vec3(4, 5, 6));
  UICommon::AddToParent(moved, root);
  EXPECT_EQ(t.localPosition, glm::vec3(0));

  auto* gridObj = GameObject::Create("grid");
  auto* grid = gridObj->AddComponent<Platform::UIGrid>();
  Handle<GameObject> shown(GameObject::Create("shown", gridObj)), hidden(GameObject::Create("hidden", gridObj));
  hidden->SetActive(false);
  UICommon::RemoveGridChildren(grid);
  // Detaching takes effect at once, while the destruction of the listed child is checked only
  // after a Step.
  EXPECT_TRUE(gridObj->children().empty());
  player.Step();
  EXPECT_FALSE(shown);  // listed by the grid: destroyed
  EXPECT_TRUE(hidden);  // not listed: only detached
}

}  // namespace
}  // namespace SorvaHot
