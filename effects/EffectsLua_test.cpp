#include "effects/EffectsLua.h"

#include <gtest/gtest.h>

#include <functional>

#include "bridge/GlobalBridge.h"
#include "bridge/GlobalBridgeLua.h"
#include "effects/ActiveCommonRender_GrabScreen.h"
#include "effects/ActiveCommonRender_KinoBloom.h"
#include "effects/ActiveCommonRender_RenderObject.h"
#include "effects/ActiveCommonRender_RenderObject_ScreenBlur.h"
#include "effects/ActiveCommon_BlurScreen.h"
#include "effects/ActiveCommon_DepthOfField.h"
#include "effects/ActiveCommon_FocusObject.h"
#include "effects/CameraCtrl_OverLay.h"
#include "effects/EffectsTestKit.h"
#include "effects/MirrorFlipCamera.h"
#include "platform/lua/LuaHost.h"
#include "platform/render/Transform.h"

using namespace Platform;
using SorvaHot::GlobalBridge;
using effects_test::Fixture;

namespace {

// A camera manager that counts what the overlay controller asks of it.
class CountingManager : public SorvaHot::ICameraManager {
 public:
  std::shared_ptr<CameraStack> stack = std::make_shared<CameraStack>();
  int added = 0;
  // Counts calls, not cameras. Removing before adding keeps a repeated Refresh from stacking a
  // second entry for the same camera.
  void AddOverLayCamera(Handle<Camera> cam) override {
    ++added;
    stack->Remove(cam);
    stack->Add(cam);
  }
  std::shared_ptr<CameraStack> CurrentCamStack() override { return stack; }
};

// The scripts' view: a Lua state whose binding information came from the
// hook registry's binder lists, the effects binder in the engine list.
struct LuaFixture : Fixture {
  // A member of the derived struct is destroyed before the base, so the Lua state closes while the
  // player and its components still exist.
  LuaHost host;
  LuaFixture() {
    // Must come before CollectBindings, which runs the hook's binders against the host; with the
    // hook unset the component tables would be missing from the state.
    GlobalBridge::SetGetBindList_Engine([] { return std::vector<LuaBinder>{EffectsLua::Bind}; });
    SorvaHot::GlobalBridgeLua::CollectBindings(host);
    Run(R"lua(
      -- Adds the component, checks Get finds the same one, writes every
      -- field and reads each back.
      function roundTrip(class, objectName, fields)
        local c = _G[class].Add(objectName)
        assert(c ~= nil and _G[class].Get(objectName) == c, class .. ".Get gives the added component")
        for k, v in pairs(fields) do c[k] = v end
        for k, v in pairs(fields) do
          assert(c[k] == v, class .. "." .. k .. " reads back " .. tostring(c[k]))
        end
        return c
      end
      -- The error text of running f, or nil when it ran.
      function errorOf(f)
        local ok, e = pcall(f)
        if ok then return nil end
        return e
      end
    )lua");
  }
  // The hook is static and would otherwise hand the effects binder to whichever test runs next.
  ~LuaFixture() { GlobalBridge::SetGetBindList_Engine(nullptr); }

  // Returns void because ASSERT_TRUE needs that, which also makes it callable from the
  // constructor, where the macro itself could not stand. A failed chunk ends only this call: the
  // calling test goes on.
  void Run(const std::string& chunk) {
    std::string err;
    ASSERT_TRUE(host.DoString(chunk, &err)) << err << "\n in: " << chunk;
  }
  // The error a chunk raises ("" when it runs through).
  std::string ErrorOf(const std::string& chunk) {
    // A chunk that fails is the expected case here, so its message is returned for comparison and
    // not reported as a test failure.
    std::string err;
    return host.DoString(chunk, &err) ? "" : err;
  }
};

// Needs an active object of that name carrying a T; the expectation reports a missing component
// but does not stop the caller.
template <class T>
T& On(const char* object) {
  auto* c = GameObject::Find(object)->GetComponent<T>();
  EXPECT_NE(c, nullptr) << object;
  return *c;
}
// The table rows create their objects without a Camera, so lookups through this helper rely on the
// added effect having brought one along.
Handle<Camera> CamOf(const char* object) { return Handle<Camera>(GameObject::Find(object)->GetComponent<Camera>()); }

// Table-driven: each row adds its component by script, writes the fields, runs extra Lua, then
// checks the C++ side. A new exported component needs a row here.
TEST(EffectsLua, EachExportedComponentIsAddedFoundAndConfiguredFromAScript) {
  LuaFixture f;
  // Gives the name FxA bit 8, so SetLayMask({'FxA', 'nope'}) must yield 1 << 8 = 256; the unknown
  // name adds no bit and raises no error.
  LayerMask::SetLayerName(8, "FxA");
  auto manager = std::make_shared<CountingManager>();
  // Has to be in place before the overlay row adds its component, since the controller registers
  // its camera as soon as it is enabled.
  GlobalBridge::SetCameraManager(std::shared_ptr<SorvaHot::ICameraManager>(manager));
  auto* target = GameObject::Create("target");
  // Lies sqrt(0 + 9 + 16) = 5 units from the origin, where the row's object stands, hence the
  // FocusDistance of 5 expected below.
  target->AddComponent<Transform>()->localPosition = {0, 3, 4};
  GameObject::Create("focuscam")->AddComponent<Camera>();

  struct Row {
    const char* cls;
    // The values go through Lua's == after being stored in C++, so fractions must be exact in
    // binary: 0.25 survives a float field, 0.1 would not. pairs visits keys in no fixed order, so
    // no field may depend on another being written first. A Lua table cannot hold nil, so writing
    // nil is left to the script column.
    const char* fields;  // written and read back by roundTrip
    const char* script;  // more, with the component as c
    std::function<void(const char* object)> check;
  };
  const Row rows[] = {
      {"ActiveCommonRender_GrabScreen", "{}", "",
       [](const char* o) { EXPECT_TRUE(Common_RenderFeature::cam2GrabScreen().Contains(CamOf(o))); }},
      {"ActiveCommonRender_KinoBloom", "{}", "",
       [](const char* o) {
         auto* e = Common_RenderFeature::cam2KinoBloom().Find(CamOf(o));
         ASSERT_NE(e, nullptr);
         // Compares the registered entry with the component's own settings, which catches an entry
         // stored under the right camera with the wrong values.
         EXPECT_EQ(*e, On<ActiveCommonRender_KinoBloom>(o).setting);
       }},
      {"ActiveCommonRender_WaterRefractionMask", "{}", "",
       [](const char* o) { EXPECT_TRUE(Common_RenderFeature::cam2WaterRefractionMask().Contains(CamOf(o))); }},
      {"ActiveCommonRender_RenderObject", "{}",
       "c:SetPassNames({'UniversalForward', 'SRPDefaultUnlit'}); c:SetLayMask({'FxA', 'nope'}); "
       "c:SetOverrideMaterial('mat_screenBlur.mat')",
       [](const char* o) {
         // Render-object passes are kept as a list per camera; exactly one entry shows that the
         // setter calls changed the existing pass and did not register another.
         auto* list = Common_RenderFeature::RenderObjectsOf(CamOf(o));
         ASSERT_TRUE(list && list->size() == 1u);
         auto& s = list->front()->settings();
         EXPECT_EQ(s.layerMask, 1 << 8);
         // The vector comparison also fixes the order: names arrive as the script listed them.
         EXPECT_EQ(s.passNames, (std::vector<std::string>{"UniversalForward", "SRPDefaultUnlit"}));
         ASSERT_TRUE(list->front()->overrideMaterial);
         EXPECT_EQ(list->front()->overrideMaterial->name(), "mat_screenBlur.mat");
       }},
      {"ActiveCommon_BlurScreen", "{passEvent = 250, blurRadius = 2.5, downSample = 2, iteration = 0}",
       // The event is read when the component is enabled.
       "c.enabled = false; assert(c.enabled == false); c.enabled = true",
       [](const char* o) {
         auto& b = On<ActiveCommon_BlurScreen>(o);
         EXPECT_EQ(b.blurRadius, 2.5f);
         EXPECT_EQ(b.downSample, 2);
         // Zero must be kept as written, neither raised to a minimum nor taken as unset.
         EXPECT_EQ(b.iteration, 0);
         auto* e = Common_RenderFeature::cam2ScreenEffect().Find(CamOf(o));
         ASSERT_NE(e, nullptr);
         // 250 was written after Add had already enabled the component, so it can reach the
         // registry only through the off and on toggle in the script.
         EXPECT_EQ(e->passEvent, 250);
       }},
      {"ActiveCommon_DepthOfField",
       "{interator = 5, blurSize = 0.25, focalDistance = 7.5, aperture = 1.5, focusTransform = 'target'}",
       "assert(c:FocusDistance() == 5); c.focusTransform = nil; assert(c.focusTransform == nil); "
       "assert(c:FocusDistance() == 7.5); c.focusTransform = 'target'",
       [target](const char* o) {
         auto& d = On<ActiveCommon_DepthOfField>(o);
         // The script leaves the target set again after clearing it. In between, FocusDistance
         // fell back from the measured 5 to the focalDistance of 7.5.
         EXPECT_EQ(d.focusTransform.Get(), Transform::Of(target));
         EXPECT_EQ(d.interator, 5);
         EXPECT_EQ(d.blurSize, 0.25f);
         EXPECT_EQ(d.aperture, 1.5f);
         EXPECT_TRUE(Common_RenderFeature::cam2ScreenEffect().Contains(CamOf(o)));
       }},
      {"ActiveCommon_FocusObject",
       "{blurRadius = 0.5, iteration = 2, downSample = 0, focusGo = 'target', focusCam = 'focuscam'}", "",
       [target](const char* o) {
         auto& fo = On<ActiveCommon_FocusObject>(o);
         EXPECT_EQ(fo.focusGo.Get(), target);
         // The script wrote an object name; what is stored is that object's Camera, while focusGo
         // above keeps the object itself.
         EXPECT_EQ(fo.focusCam.Get(), GameObject::Find("focuscam")->GetComponent<Camera>());
         EXPECT_EQ(fo.blurRadius, 0.5f);
         EXPECT_EQ(fo.iteration, 2);
         EXPECT_EQ(fo.downSample, 0);
       }},
      {"CameraCtrl_OverLay", "{}", "c:Refresh()",
       [manager](const char* o) {
         EXPECT_EQ(manager->added, 2);  // when enabled, and the script's Refresh
         // The controller must hold the very stack the manager handed out, not one of its own.
         EXPECT_EQ(On<CameraCtrl_OverLay>(o).stack(), manager->stack);
         EXPECT_TRUE(manager->stack->Contains(CamOf(o)));
         EXPECT_EQ(CamOf(o)->renderType(), CameraRenderType::Overlay);
       }},
      {"MirrorFlipCamera", "{flipHorizontal = false}", "",
       [](const char* o) { EXPECT_FALSE(On<MirrorFlipCamera>(o).flipHorizontal); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cls);
    // Objects stay alive after their row, so the abstract-base checks after the loop can still
    // find the blur and mirror objects by class name.
    GameObject::Create(row.cls);  // the object is named after the class
    // For the last row this builds "local c = roundTrip('MirrorFlipCamera', 'MirrorFlipCamera',
    // {flipHorizontal = false})". The row's script follows in the same chunk, because the local c
    // would not be visible in another one.
    f.Run(std::string("local c = roundTrip('") + row.cls + "', '" + row.cls + "', " + row.fields + ")\n" + row.script);
    row.check(row.cls);
  }

  // The abstract base finds any screen effect, as its most derived exported class.
  f.Run(R"lua(
    assert(ActiveCommonRender_ScreenEffect.Add == nil)
    local e = ActiveCommonRender_ScreenEffect.Get('ActiveCommon_BlurScreen')
    assert(e == ActiveCommon_BlurScreen.Get('ActiveCommon_BlurScreen') and e.blurRadius == 2.5)
    assert(ActiveCommonRender_ScreenEffect.Get('MirrorFlipCamera') == nil)
    assert(tostring(e):find('^ActiveCommon_BlurScreen '))
  )lua");
  // Neither fixture destructor resets the camera manager, so the test that installed it clears it.
  GlobalBridge::SetCameraManager(nullptr);
}

TEST(EffectsLua, NotExportedFieldsAndClassesAreOutOfReachAndBadValuesAreErrors) {
  LuaFixture f;
  // Carries several effects at once; 'plain' stays without components so that Get gives nil and
  // the focusCam lookup fails.
  GameObject::Create("fx");
  GameObject::Create("plain");
  // Components go into globals because the error chunks below run separately. Reading a name that
  // is not exported gives nil, as with an ordinary Lua table, whereas writing one raises an error.
  f.Run(R"lua(
    grab = ActiveCommonRender_GrabScreen.Add('fx')
    bloom = ActiveCommonRender_KinoBloom.Add('fx')
    water = ActiveCommonRender_WaterRefractionMask.Add('fx')
    ro = ActiveCommonRender_RenderObject.Add('fx')
    blur = ActiveCommon_BlurScreen.Add('fx')
    focus = ActiveCommon_FocusObject.Add('fx')
    for _, read in ipairs({
        function() return grab.grabPassEvent end, function() return grab.renderSetting end,
        function() return grab.isRenderObject end, function() return bloom.setting end,
        function() return water.setting end, function() return ro.renderSetting end,
        function() return ro._pass end, function() return grab.myCamera end,
        function() return blur.blurMat end, function() return focus.layer end,
        function() return blur.RenderAction end, function() return blur[1] end}) do
      assert(read() == nil)
    end
    assert(ActiveCommonRender_SimpleScreen == nil and ActiveCommonRender_RenderObject_ScreenBlur == nil)
    assert(getmetatable(blur) == 'ActiveCommon_BlurScreen')
    assert(ActiveCommon_BlurScreen.Get('plain') == nil)
  )lua");
  // The field exists on the C++ side with its default; it is only the scripts that do not see it.
  EXPECT_EQ(On<ActiveCommonRender_GrabScreen>("fx").grabPassEvent, RenderPassEvent::AfterRenderingTransparents);

  // Each chunk is paired with a fragment its error must contain. The integer rows cover separate
  // checks: '3' is refused although Lua itself would convert it, 2.5 has a fraction, and 2^40 =
  // 1099511627776 is whole but beyond 32 bits. Object names fail in two ways: no such active
  // object, or an object without the wanted component.
  const std::pair<const char*, const char*> errors[] = {
      {"grab.grabPassEvent = 100", "ActiveCommonRender_GrabScreen has no exported field 'grabPassEvent'"},
      {"grab.isRenderObject = true", "has no exported field 'isRenderObject'"},
      {"grab.renderSetting = {}", "has no exported field 'renderSetting'"},
      {"bloom.setting = 1", "ActiveCommonRender_KinoBloom has no exported field 'setting'"},
      {"water.setting = 1", "has no exported field 'setting'"},
      {"blur.iteration = '3'", "ActiveCommon_BlurScreen.iteration expects an integer"},
      {"blur.iteration = 2.5", "iteration expects an integer"},
      {"blur.downSample = 2^40", "downSample expects an integer in the 32-bit range"},
      {"blur.passEvent = nil", "ActiveCommon_BlurScreen.passEvent expects an integer"},
      {"blur.blurRadius = true", "blurRadius expects a number"},
      {"blur.enabled = 1", "ActiveCommon_BlurScreen.enabled expects a boolean"},
      {"blur.FocusDistance = 1", "has no exported field 'FocusDistance'"},
      {"ro.SetPassNames = 1", "ActiveCommonRender_RenderObject.SetPassNames cannot be assigned"},
      {"ro:SetPassNames('UniversalForward')", "SetPassNames expects a table of strings"},
      {"ro:SetLayMask({'a', 3})", "SetLayMask expects a table of strings"},
      {"ro:SetOverrideMaterial('nope.mat')", "SetOverrideMaterial found no material named 'nope.mat'"},
      {"ro.SetPassNames({})", "expects a ActiveCommonRender_RenderObject as its object (call it with ':')"},
      {"ro.SetPassNames(blur, {})", "expects a ActiveCommonRender_RenderObject, got a ActiveCommon_BlurScreen"},
      {"focus.focusCam = 'plain'", "ActiveCommon_FocusObject.focusCam found no Camera on 'plain'"},
      {"focus.focusGo = 'nobody'", "focusGo found no active object named 'nobody'"},
      {"focus.focusGo = 5", "focusGo expects an object name or nil"},
      {"ActiveCommon_BlurScreen.Add('nobody')", "ActiveCommon_BlurScreen.Add: no active object named 'nobody'"},
      {"ActiveCommon_BlurScreen.Get()", "ActiveCommon_BlurScreen.Get expects an object name"},
  };
  for (auto& [chunk, message] : errors) {
    const std::string err = f.ErrorOf(chunk);
    EXPECT_NE(err.find(message), std::string::npos) << chunk << " gave: " << err;
    // rfind with start 0 can match only at the beginning, so this is a prefix test: the message
    // has to open with the chunk's name and line.
    EXPECT_EQ(err.rfind("chunk:1:", 0), 0u) << "the script's position comes first: " << err;
  }
  // Nothing of the failed writes reached the components.
  EXPECT_EQ(On<ActiveCommon_BlurScreen>("fx").iteration, 3);
  // 3 and 1 are the values the component started with, so a rejected write must not store a
  // converted or truncated number first.
  EXPECT_EQ(On<ActiveCommon_BlurScreen>("fx").downSample, 1);
  EXPECT_TRUE(On<ActiveCommon_BlurScreen>("fx").enabled());
  // The accepted counterparts: an empty name list, nil to drop the override, and 4.0, which is a
  // Lua float but has a whole value and is stored as 4.
  EXPECT_EQ(f.ErrorOf("ro:SetPassNames({}); ro:SetOverrideMaterial(nil); blur.iteration = 4.0"), "");
  EXPECT_EQ(On<ActiveCommon_BlurScreen>("fx").iteration, 4);
}

TEST(EffectsLua, AComponentDestroyedUnderAHeldUserdataIsALuaErrorNotACrash) {
  LuaFixture f;
  GameObject::Create("fx");
  GameObject::Create("overlay");
  f.Run(R"lua(
    held = ActiveCommon_BlurScreen.Add('fx')
    ov = CameraCtrl_OverLay.Add('overlay')
    refresh = ov.Refresh  -- a method taken while the component lived
  )lua");
  // Destroys only the component. The object 'fx' stays, which matters for the two different Get
  // results at the end.
  Object::Destroy(GameObject::Find("fx")->GetComponent<ActiveCommon_BlurScreen>());
  // Gone at once, before the engine frees it at the end of the frame ...
  EXPECT_NE(f.ErrorOf("return held.iteration").find("ActiveCommon_BlurScreen.iteration: the ActiveCommon_BlurScreen is gone"),
            std::string::npos);
  // The step is what frees the component, so the checks after it run against a userdata whose
  // target no longer exists in memory.
  f.player.Step();
  // ... and after.
  Object::Destroy(GameObject::Find("overlay"));
  f.player.Step();
  // Liveness is tested on every use, including through a method fetched earlier. A name that is
  // not exported still reads as nil on a dead component, since there is nothing to fetch.
  // Get('fx') gives nil because the object lives without the component, while Get('overlay')
  // raises an error because the object itself is gone.
  f.Run(R"lua(
    assert(errorOf(function() return held.iteration end):find('is gone'))
    assert(errorOf(function() held.iteration = 1 end):find('ActiveCommon_BlurScreen.iteration: the ActiveCommon_BlurScreen is gone'))
    assert(errorOf(function() ov:Refresh() end):find('CameraCtrl_OverLay.Refresh: the CameraCtrl_OverLay is gone'))
    assert(errorOf(function() refresh(ov) end):find('is gone'))
    assert(errorOf(function() return ov.enabled end):find('is gone'))
    assert(tostring(held) == 'ActiveCommon_BlurScreen (gone)')
    assert(held.notAField == nil)
    assert(ActiveCommon_BlurScreen.Get('fx') == nil)
    assert(errorOf(function() CameraCtrl_OverLay.Get('overlay') end):find("no active object named 'overlay'"))
  )lua");
}

TEST(EffectsLua, TheStateGoesWhileComponentsStayAndANewStateBindsAgain) {
  LuaFixture f;
  GameObject::Create("fx");
  // Keeps components and a bound function referenced across a collection, so the state is closed
  // while it still holds live userdata.
  f.Run(R"lua(
    kept = { ActiveCommon_DepthOfField.Add('fx'), ActiveCommonRender_KinoBloom.Add('fx') }
    kept[1].aperture = 4
    getter = ActiveCommon_DepthOfField.Get
    collectgarbage()
    assert(getter('fx') == kept[1])
  )lua");
  f.host.Destroy();
  // The components never depended on the state.
  auto& depth = On<ActiveCommon_DepthOfField>("fx");
  // Taken while the object exists: after the destroy and the step, the name can no longer be
  // looked up, but the handle still serves as the registry key.
  const auto cam = CamOf("fx");
  EXPECT_EQ(depth.aperture, 4.0f);
  depth.SetEnabled(false);
  EXPECT_FALSE(Common_RenderFeature::cam2ScreenEffect().Contains(cam));
  Object::Destroy(GameObject::Find("fx"));
  f.player.Step();
  // The bloom was never disabled by hand, so destroying its object alone has to take the entry
  // out.
  EXPECT_FALSE(Common_RenderFeature::cam2KinoBloom().Contains(cam));

  // The first fixture's binder hook is still set, so the second host can be bound without
  // installing it again.
  LuaHost again;
  SorvaHot::GlobalBridgeLua::CollectBindings(again);
  GameObject::Create("fx2");
  std::string err;
  // 3 is the default; the 4 written in the first state belonged to the other component and must
  // not show up here.
  ASSERT_TRUE(again.DoString("local d = ActiveCommon_DepthOfField.Add('fx2'); assert(d.aperture == 3)", &err)) << err;
}

}  // namespace
