/*
 * Checks the camera stack as a plain ordered list, then cameras built in code, from templates and
 * by copying a tree. Each test keeps a Player alive while it creates objects. Expected stacks are
 * compared as handle lists, so both the order and the identity of the cameras count.
 */
#include "platform/render/Camera.h"

#include <gtest/gtest.h>

#include "platform/engine/Player.h"
#include "platform/engine/Template.h"

using namespace Platform;

namespace {
Camera* NewCamera(const char* name) { return GameObject::Create(name)->AddComponent<Camera>(); }
}  // namespace

TEST(CameraStack, KeepsOrderAndRemovesFirstOccurrenceOnly) {
  Player player;
  Handle<Camera> a(NewCamera("a")), b(NewCamera("b")), c(NewCamera("c"));
  CameraStack s;
  s.Add(a);
  s.Add(b);
  s.Insert(1, c);   // a c b
  s.Insert(99, a);  // past the end appends: a c b a
  EXPECT_EQ(s.cameras(), (CameraStack::Entries{a, c, b, a}));
  // Only the a at index 0 goes; the one at the end stays, so Contains still finds it until the
  // second Remove.
  EXPECT_TRUE(s.Remove(a));
  EXPECT_EQ(s.cameras(), (CameraStack::Entries{c, b, a}));
  EXPECT_TRUE(s.Contains(a));
  EXPECT_TRUE(s.Remove(a));
  EXPECT_FALSE(s.Contains(a));
  EXPECT_FALSE(s.Remove(a));
  EXPECT_EQ(s.cameras(), (CameraStack::Entries{c, b}));
}

TEST(Camera, DefaultsAndALiveStackThatOutlivesItsCamera) {
  Player player;
  auto* base = NewCamera("base");
  EXPECT_EQ(base->renderType(), CameraRenderType::Base);
  EXPECT_EQ(base->cullingMask(), -1);
  EXPECT_EQ(base->depth(), 0.0f);
  EXPECT_TRUE(base->enabled());
  Handle<Camera> ui(NewCamera("ui"));
  // This copies the shared pointer, which keeps the list alive after base is destroyed below.
  auto stack = base->cameraStack();
  base->cameraStack()->Add(ui);
  EXPECT_TRUE(stack->Contains(ui));  // the same list, not a copy
  Object::Destroy(base->gameObject());
  Object::Destroy(ui->gameObject());
  // The handles are checked only after this step, once the requested destructions have taken
  // effect.
  player.Step();
  ASSERT_EQ(stack->size(), 1u);
  EXPECT_FALSE((*stack)[0]);  // the entry reads empty once its camera is gone
}

TEST(Camera, TemplatesBuildCamerasWithTheirFieldsAndStack) {
  Player player;
  // Nothing in this test calls RegisterComponent, so this relies on the registration done at
  // start-up.
  ASSERT_TRUE(ComponentRegistry::Has("Camera"));
  std::string err;
  // The main camera's stack refers to "ui", which is declared later, in a child: references must
  // resolve across the whole template, not just backwards.
  auto root = TemplateLoader::Instantiate(std::string(R"({"name": "root",
    "components": [{"type": "Camera", "id": "main", "fields": {"depth": -1, "cameraStack": [{"$ref": "ui"}]}}],
    "children": [{"name": "uiCam", "components": [{"type": "Camera", "id": "ui", "enabled": false,
      "fields": {"depth": 2.5, "renderType": "Overlay", "cullingMask": 32}}]}]})"),
                                          nullptr, &err);
  ASSERT_TRUE(root) << err;
  auto* mainCam = root->GetComponent<Camera>();
  auto* ui = root->FindChild("uiCam")->GetComponent<Camera>();
  ASSERT_TRUE(mainCam && ui);
  EXPECT_EQ(mainCam->depth(), -1.0f);
  EXPECT_EQ(ui->depth(), 2.5f);
  EXPECT_EQ(ui->renderType(), CameraRenderType::Overlay);
  EXPECT_EQ(ui->cullingMask(), 32);
  EXPECT_FALSE(ui->enabled());
  EXPECT_EQ(mainCam->cameraStack()->cameras(), CameraStack::Entries{Handle<Camera>(ui)});

  // A copy of the tree gets its own stack, pointing at the copied overlay.
  auto* copy = GameObject::Instantiate(root.Get());
  auto* copyMain = copy->GetComponent<Camera>();
  auto* copyUi = copy->FindChild("uiCam")->GetComponent<Camera>();
  // Shared pointers compare by address, so this proves two separate lists; the next two checks
  // cover their contents.
  EXPECT_NE(copyMain->cameraStack(), mainCam->cameraStack());
  EXPECT_EQ(copyMain->cameraStack()->cameras(), CameraStack::Entries{Handle<Camera>(copyUi)});
  EXPECT_EQ(mainCam->cameraStack()->cameras(), CameraStack::Entries{Handle<Camera>(ui)});
}

TEST(Camera, MalformedFieldsAreRejected) {
  Player player;
  // Each entry breaks one rule: a depth that is text, an unknown render type, a fractional mask, a
  // stack that is not a list, and a reference to no camera.
  for (const char* fields : {R"({"depth": "x"})", R"({"renderType": "Side"})", R"({"cullingMask": 1.5})",
                             R"({"cameraStack": {}})", R"({"cameraStack": [{"$ref": "nobody"}]})"}) {
    SCOPED_TRACE(fields);
    std::string err;
    auto t = std::string(R"({"name": "c", "components": [{"type": "Camera", "fields": )") + fields + "}]}";
    EXPECT_FALSE(TemplateLoader::Instantiate(t, nullptr, &err));
    EXPECT_FALSE(err.empty());
  }
}
