/*
 * Checks that a waking UICamera already has a Camera when the wake hook runs, both on a
 * template-built object and on one that brings its own.
 */
#include "platform/ui/UIWidget.h"

#include <gtest/gtest.h>

#include "platform/engine/Player.h"
#include "platform/engine/Template.h"
#include "platform/ui/UIHooks.h"
#include "platform/ui/UIToolkit.h"

using namespace Platform;

TEST(UICamera, WakesWithAnOrthographicCameraThenRunsTheWakeHook) {
  Player player;
  UIToolkit::RegisterComponents();
  std::vector<bool> hadCamera;
  // The hook holds hadCamera by reference, so it must not outlive this test.
  UIHooks::SetCameraWake([&](UICamera& c) { hadCamera.push_back(c.camera() != nullptr); });
  auto built = TemplateLoader::Instantiate(std::string(R"({"name": "UICam", "components": [{"type": "UICamera"}]})"));
  ASSERT_TRUE(built);
  auto* existing = GameObject::Create("Cam2");
  existing->AddComponent<Camera>()->SetDepth(3);
  existing->AddComponent<UICamera>();
  // Two entries: the hook ran once for each UICamera, without any player step.
  EXPECT_EQ(hadCamera, (std::vector<bool>{true, true}));
  EXPECT_TRUE(built->GetComponent<Camera>()->orthographic);
  EXPECT_EQ(existing->GetComponent<UICamera>()->camera()->depth(), 3);  // its own camera is kept
  UIHooks::Reset();
}
