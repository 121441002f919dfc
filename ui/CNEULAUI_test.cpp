/*
 * Tests of the consent dialog, driven by clicks on named children of an instantiated template and
 * checked through the visible state of its parts. SetUp builds the dialog anew for each test on
 * top of the shared fixture. The tests follow the policy toggle, which gates Agree, then the two
 * text pages and the refusal tip. What was saved is checked by reading the preference back after a
 * reload, not by asking the dialog.
 */
#include "ui/CNEULAUI.h"

#include <gtest/gtest.h>

#include "platform/engine/Application.h"
#include "ui/DialogTestKit_test.h"

namespace SorvaHot {
namespace {

struct ConsentTest : dialogtest::DialogFixture {
  // Both pointers are set by SetUp. A failed ASSERT there makes gtest skip the test body, so the
  // tests use them without null checks.
  CNEULAUI* ui = nullptr;
  Platform::GameObject* root = nullptr;

  void SetUp() override {
    // Must run first: it sets the resource folder and registers the components that instantiating
    // the template relies on.
    DialogFixture::SetUp();
    root = Platform::TemplateLoader::InstantiateResource("CNEULAUI").Get();
    ASSERT_TRUE(root);
    ui = root->GetComponent<CNEULAUI>();
    ASSERT_TRUE(ui);
    player.Step();
  }
  bool Shown(const Platform::Handle<Platform::GameObject>& o) const { return o->activeSelf(); }
  bool Click(const std::string& path) { return ClickChild(root, path); }
  glm::vec4 AgreeColour() const { return ui->_agreeBtn->defaultColor; }
  // The preference as the opener reads it, after a restart of the process.
  static int StoredKey() {
    Platform::PlayerPrefs::Reload();
    // -1 stands for a key that was never written, which tells "nothing saved" apart from the 1
    // that Agree stores.
    return Platform::PlayerPrefs::GetInt("SORVA_CN_EULA_KEY", -1);
  }
};

// The Agree button's colours with the toggle off and on, compared exactly.
const glm::vec4 kGrey{0.5f, 0.5f, 0.5f, 1}, kWhite{1, 1, 1, 1};

TEST_F(ConsentTest, StartsOnTheMainViewWithAGreyAgreeButton) {
  EXPECT_FALSE(Shown(ui->tipsObject));
  EXPECT_FALSE(Shown(ui->policyTipsObject));
  EXPECT_FALSE(Shown(ui->upPartObj));
  EXPECT_FALSE(Shown(ui->paPartObj));
  EXPECT_EQ(AgreeColour(), kGrey);
}

TEST_F(ConsentTest, AgreeWorksOnlyWithTheToggleOnAndIsSavedAtOnce) {
  ASSERT_TRUE(Click("Oppose"));
  EXPECT_TRUE(Shown(ui->tipsObject));
  // The refusal tip is deliberately still open here, so this click shows both that one tip closes
  // and that the other opens.
  ASSERT_TRUE(Click("Agree"));  // toggle off: the policy tip replaces the refusal tip
  EXPECT_FALSE(Shown(ui->tipsObject));
  EXPECT_TRUE(Shown(ui->policyTipsObject));
  EXPECT_EQ(StoredKey(), -1);
  ASSERT_TRUE(Click("PolicyTips/Ok"));  // closes the tip, ticks nothing
  EXPECT_FALSE(Shown(ui->policyTipsObject));
  EXPECT_FALSE(ui->_policy->value());

  ASSERT_TRUE(Click("Policy"));
  EXPECT_EQ(AgreeColour(), kWhite);
  ASSERT_TRUE(Click("Policy"));  // off again: grey, and agree shows the tip again
  EXPECT_EQ(AgreeColour(), kGrey);
  ASSERT_TRUE(Click("Agree"));
  EXPECT_TRUE(Shown(ui->policyTipsObject));
  ASSERT_TRUE(Click("PolicyTips/Cancel"));

  int closed = 0;
  // Counting the calls catches a second call as well as a missing one.
  ui->closedAction = [&] { ++closed; };
  ASSERT_TRUE(Click("Policy"));
  ASSERT_TRUE(Click("Agree"));
  // The dialog is hidden, not destroyed: root is still read after Agree.
  EXPECT_FALSE(root->activeSelf());
  EXPECT_EQ(closed, 1);
  // On disk already, before any quit: a restart of the process finds it.
  EXPECT_EQ(StoredKey(), 1);
}

// closedAction is left empty here; Agree must still save and hide without calling it.
TEST_F(ConsentTest, AgreeWithoutAClosedActionStillHides) {
  ASSERT_TRUE(Click("Policy"));
  ASSERT_TRUE(Click("Agree"));
  EXPECT_FALSE(root->activeSelf());
  EXPECT_EQ(StoredKey(), 1);
}

TEST_F(ConsentTest, PagesOpenOnceAndResetTheirScrollOnlyWhenOpened) {
  ASSERT_TRUE(Click("UserProtocol"));
  EXPECT_TRUE(Shown(ui->upPartObj));
  ui->upScroll->MoveRelative({0, 300});
  const auto moved = ui->upScroll->offset();
  // Guards the checks below: had the scroll not moved from zero, "stays" and "resets" would look
  // the same.
  ASSERT_NE(moved, glm::vec2(0, 0));
  ui->OnClickUserProtocol();  // already open: the scroll stays
  EXPECT_EQ(ui->upScroll->offset(), moved);
  ASSERT_TRUE(Click("UserAgreement/Back"));
  EXPECT_FALSE(Shown(ui->upPartObj));
  ui->OnClickUserProtocol();
  EXPECT_EQ(ui->upScroll->offset(), glm::vec2(0, 0));

  ASSERT_TRUE(Click("PrivacyAgreement"));
  EXPECT_TRUE(Shown(ui->paPartObj));
  ASSERT_TRUE(Click("PrivacyPolicy/Back"));
  EXPECT_FALSE(Shown(ui->paPartObj));
}

TEST_F(ConsentTest, RefusalTipAndQuit) {
  ASSERT_TRUE(Click("Oppose"));
  ASSERT_TRUE(Click("Tips/Cancel"));
  EXPECT_FALSE(Shown(ui->tipsObject));
  // Cancel closed the tip, so it is opened again to reach its Quit button.
  ASSERT_TRUE(Click("Oppose"));
  ASSERT_TRUE(Click("Tips/Quit"));
  EXPECT_TRUE(Platform::Application::QuitRequested());
  // Refusing and quitting store nothing, so the key still reads as absent.
  EXPECT_EQ(StoredKey(), -1);
}

}  // namespace
}  // namespace SorvaHot
