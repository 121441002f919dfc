/*
 * Checks the registry from native code: hooks, manager forwarders and value slots give neutral
 * results while empty, pass calls through while filled, and turn neutral again when cleared or
 * when their owner is destroyed. Two tables of cases drive the hook and manager tests, each case
 * pairing a call with its expected result and the record the receiver should leave. Receivers
 * write these records to one shared list, which the tests clear before each measured call. The
 * slots are static and outlive a single test, so what a test installs stays until something
 * replaces or clears it.
 */
#include "bridge/GlobalBridge.h"

#include <gtest/gtest.h>

#include "platform/engine/Application.h"
#include "platform/engine/Player.h"

using namespace SorvaHot;
using Platform::Handle;

namespace {

// Shared by the recording hooks and both fake managers. Clear it before a measured call, since the
// checks compare the whole list.
std::vector<std::string> g_calls;
// Returns its argument so that a text hook can record and answer in one expression.
std::string Log(std::string s) {
  g_calls.push_back(s);
  return s;
}

// The callables wrap everything that differs between hooks, so one loop can test all signatures.
// Results are flattened to text; a hook that returns nothing has empty text for both neutral and
// forwarded, and only its record shows that it ran.
struct HookCase {
  const char* name;
  std::function<void()> install;  // installs a recording hook
  std::function<void()> clear;    // assigns an empty function
  std::function<std::string()> call;
  std::string neutral;    // call() while empty
  std::string forwarded;  // call() while installed
  std::string recorded;   // what the hook saw
};

// Keeps a missing list apart from an empty one: a null list gives "no list", a list with no
// binders would give "list:0".
std::string Names(const Platform::LuaBinderList& l) { return l ? "list:" + std::to_string(l->size()) : "no list"; }

// Builds the table afresh on each call. Building it installs nothing; the slots change only when a
// case's install or clear runs.
std::vector<HookCase> Hooks() {
  // Captured by both install and call of the texture case, so the hook can compare pointers. The
  // record "same:8x3" then proves that the very same texture and the new size arrived, not a copy.
  auto tex = std::make_shared<Texture2D>(4, 2);
  // Makes a supplier that records its tag and returns two empty binders. They are only counted,
  // giving "list:2", and must not be run, as an empty std::function throws when called.
  auto binders = [](const char* tag) {
    return BindListSupplier([tag] {
      Log(tag);
      return std::vector<Platform::LuaBinder>(2);
    });
  };
  return {
      {"BilinearScaleTexture",
       [tex] { GlobalBridge::SetBilinearScaleTexture([tex](auto& t, int w, int h) { Log(std::string(t == tex ? "same" : "other") + ":" + std::to_string(w) + "x" + std::to_string(h)); }); },
       [] { GlobalBridge::SetBilinearScaleTexture(nullptr); },
       [tex] { GlobalBridge::Lua_BilinearScaleTexture(tex, 8, 3); return std::string(); }, "", "", "same:8x3"},
      {"GetStringFromResource", [] { GlobalBridge::SetGetStringFromResource([](auto& n) { return Log("res:" + n); }); },
       [] { GlobalBridge::SetGetStringFromResource(nullptr); },
       [] { return GlobalBridge::LocalizationManager_GetStringFromResource("ok_key"); }, "", "res:ok_key", "res:ok_key"},
      {"GetString", [] { GlobalBridge::SetGetString([](auto& n) { return Log("loc:" + n); }); }, [] { GlobalBridge::SetGetString(nullptr); },
       [] { return GlobalBridge::LocalizationManager_GetString("title"); }, "", "loc:title", "loc:title"},
      {"PM_DestroyAll", [] { GlobalBridge::SetPM_DestroyAll([] { Log("pm"); }); }, [] { GlobalBridge::SetPM_DestroyAll(nullptr); },
       [] { GlobalBridge::PaymentManager_DestroyAll(); return std::string(); }, "", "", "pm"},
      {"SNC_DestoryAll", [] { GlobalBridge::SetSNC_DestoryAll([] { Log("snc"); }); }, [] { GlobalBridge::SetSNC_DestoryAll(nullptr); },
       [] { GlobalBridge::SocialNetworkConnector_DestoryAll(); return std::string(); }, "", "", "snc"},
      {"SNC_VKLoginFinish", [] { GlobalBridge::SetSNC_VKLoginFinish([](auto& id) { Log("vk:" + id); }); },
       [] { GlobalBridge::SetSNC_VKLoginFinish(nullptr); },
       [] { GlobalBridge::SocialNetworkConnector_VKLoginFinish("77"); return std::string(); }, "", "", "vk:77"},
      {"GMW_DestroyAll", [] { GlobalBridge::SetGMW_DestroyAll([] { Log("gmw"); }); }, [] { GlobalBridge::SetGMW_DestroyAll(nullptr); },
       [] { GlobalBridge::GuideManagerWrapper_DestroyAll(); return std::string(); }, "", "", "gmw"},
      {"PostAppsFlyerData", [] { GlobalBridge::SetPostAppsFlyerData([](auto& n, auto& v) { Log(n + "=" + v); }); },
       [] { GlobalBridge::SetPostAppsFlyerData(nullptr); },
       [] { GlobalBridge::Tracker_PostAppsFlyerData("af_evt", "v1"); return std::string(); }, "", "", "af_evt=v1"},
      {"GetUserId", [] { GlobalBridge::SetGetUserId([] { return Log("u100"); }); }, [] { GlobalBridge::SetGetUserId(nullptr); },
       [] { return GlobalBridge::BaseDefine_GetUserId(); }, "", "u100", "u100"},
      {"GetDeviceId", [] { GlobalBridge::SetGetDeviceId([] { return Log("d42"); }); }, [] { GlobalBridge::SetGetDeviceId(nullptr); },
       [] { return GlobalBridge::BaseDefine_GetDeviceId(); }, "", "d42", "d42"},
      {"GetBindList_Engine", [=] { GlobalBridge::SetGetBindList_Engine(binders("engine")); }, [] { GlobalBridge::SetGetBindList_Engine(nullptr); },
       [] { return Names(GlobalBridge::BindEngine_BindList()); }, "no list", "list:2", "engine"},
      {"GetBindList_Dll", [=] { GlobalBridge::SetGetBindList_Dll(binders("dll")); }, [] { GlobalBridge::SetGetBindList_Dll(nullptr); },
       [] { return Names(GlobalBridge::BindDll_BindList()); }, "no list", "list:2", "dll"},
      {"GetBindList_Custom", [=] { GlobalBridge::SetGetBindList_Custom(binders("custom")); }, [] { GlobalBridge::SetGetBindList_Custom(nullptr); },
       [] { return Names(GlobalBridge::BindCustom_BindList()); }, "no list", "list:2", "custom"},
  };
}

// Takes each hook through empty, installed and cleared. The first check needs the slot to be empty
// when its case begins, and every case leaves its slot empty again.
TEST(GlobalBridge, EveryHookIsNeutralWhenEmptyForwardsWhenSetAndIsNeutralAgainWhenCleared) {
  for (auto& c : Hooks()) {
    // Adds the hook's name to a failure message, which otherwise would point only at the shared
    // loop.
    SCOPED_TRACE(c.name);
    g_calls.clear();
    EXPECT_EQ(c.call(), c.neutral);
    EXPECT_TRUE(g_calls.empty());
    c.install();
    EXPECT_EQ(c.call(), c.forwarded);
    // Compares with a one-element list, so a hook that ran twice fails just like one that did not
    // run or saw different arguments.
    EXPECT_EQ(g_calls, std::vector<std::string>{c.recorded});
    c.clear();
    // Drops the record of the installed call, so that the check below sees only what happens after
    // clearing.
    g_calls.clear();
    EXPECT_EQ(c.call(), c.neutral);
    EXPECT_TRUE(g_calls.empty());
  }
}

// A bare component whose lifetime can own a hook. Inside this namespace the name hides the handle
// alias SorvaHot::Owner, so Handle<Owner> below is a handle to this component.
class Owner : public Platform::MonoBehaviour {
 public:
  SORVA_COMPONENT(Owner)
};

// Compares an owned and an unowned hook across the destruction of the owner: the first must fall
// back to empty text, the second must keep answering.
TEST(GlobalBridge, AHookOwnedByADestroyedComponentReadsAsEmpty) {
  Platform::Player player;
  auto* go = Platform::GameObject::Create("owner");
  const Handle<Owner> owner(go->AddComponent<Owner>());
  GlobalBridge::SetGetString([](auto& n) { return "t:" + n; }, owner);
  GlobalBridge::SetGetUserId([] { return std::string("kept"); });  // no owner: stays
  EXPECT_EQ(GlobalBridge::LocalizationManager_GetString("a"), "t:a");
  Platform::Object::Destroy(go);
  // The step lets the engine carry out the destruction before the slots are read.
  player.Step();
  // Nothing cleared this hook. The slot still has its function, but HookSlot::Get finds the
  // owner's handle empty and reports no hook.
  EXPECT_EQ(GlobalBridge::LocalizationManager_GetString("a"), "");
  EXPECT_EQ(GlobalBridge::BaseDefine_GetUserId(), "kept");
  // An owner that is already gone never installs anything.
  GlobalBridge::SetGetString([](auto&) { return std::string("x"); }, owner);
  // HookSlot remembers having an owner separately from the handle itself, so a dead handle is not
  // mistaken for a hook without an owner, which would stay active.
  EXPECT_EQ(GlobalBridge::LocalizationManager_GetString("a"), "");
}

// One fake behind all five interfaces, recording every call.
class FakeManagers : public IBundleManager, public ICameraManager, public ILuaManager, public IResManager, public IShadersCache {
 public:
  // Any engine object would do here, since the asset cases only test the result for null.
  std::shared_ptr<Platform::Object> asset = std::make_shared<Font>("asset");
  std::shared_ptr<Texture2D> texture = std::make_shared<Texture2D>(1, 1);
  // Null until SetPreferredFont stores one, which is why the write case stands before the read
  // case in Forwarders.
  std::shared_ptr<Font> font;
  std::shared_ptr<Shader> shader = std::make_shared<Shader>("s");

  // This single override answers for both the bundle manager and the resource manager, so their
  // two cases expect records of the same form. The requested type is recorded as "Font" or "?",
  // which shows whether it came through unchanged.
  std::shared_ptr<Platform::Object> GetAsset(const std::string& n, AssetType t) override {
    Log("GetAsset(" + n + "," + (t == typeid(Font) ? "Font" : "?") + ")");
    return asset;
  }
  // Records the flag instead of the type, so the record tells this overload from the one with two
  // arguments.
  std::shared_ptr<Platform::Object> GetAsset(const std::string& n, AssetType, bool d) override {
    Log("GetAsset(" + n + "," + (d ? "true" : "false") + ")");
    return asset;
  }
  // Loads a bundle serialized from empty content, because the case needs no more than a non-null
  // result.
  std::shared_ptr<Platform::AssetBundle> GetBundle(const std::string& b, bool) override {
    Log("GetBundle(" + b + ")");
    return Platform::AssetBundle::LoadFromMemory(Platform::AssetBundle::Serialize({}), "b");
  }
  void UnloadBundle(const std::string& b) override { Log("UnloadBundle(" + b + ")"); }
  // The handle is not recorded; the fixed word "obj" marks which of the two overloads was reached.
  void UpdateAtlasCount(bool f, const std::string& a, Handle<Platform::GameObject>) override { Log("Atlas(" + a + (f ? ",on,obj)" : ",off,obj)")); }
  void UpdateAtlasCount(bool f, const std::string& a, const std::string& s) override { Log("Atlas(" + a + (f ? ",on," : ",off,") + s + ")"); }
  void AddOverLayCamera(Handle<Camera>) override { Log("AddOverLayCamera"); }
  // Three empty entries give the stack a size of 3, which its case expects as the text "3".
  std::shared_ptr<CameraStack> CurrentCamStack() override {
    Log("CurrentCamStack");
    auto s = std::make_shared<CameraStack>();
    for (int i = 0; i < 3; ++i) s->Add({});
    return s;
  }
  // The returned value is an int inside std::any, and the case reads it with any_cast<int>.
  // Returning another number type, such as long, would make that cast throw.
  std::any CallMyFuntion(const std::string& f, const std::vector<std::any>& args) override {
    Log("Call(" + f + "," + std::to_string(args.size()) + ")");
    return 5;
  }
  void DestroyLuaState() override { Log("DestroyLuaState"); }
  std::shared_ptr<Texture2D> GetTexture(const std::string& n) override {
    Log("GetTexture(" + n + ")");
    return texture;
  }
  void Clear() override { Log("Clear"); }
  std::shared_ptr<Font> PreferredFont() override {
    Log("PreferredFont");
    return font;
  }
  void SetPreferredFont(std::shared_ptr<Font> f) override {
    Log("SetPreferredFont");
    font = std::move(f);
  }
  // Both GetShader forwarders end here. The one without a fallback argument is expected to supply
  // "Mobile/Diffuse", which shows up in the record.
  std::shared_ptr<Shader> Get(const std::string& n, const std::string& fb) override {
    Log("Shader(" + n + "," + fb + ")");
    return shader;
  }
};

// Like HookCase but without install and clear, because the managers are installed and cleared all
// together. The neutral, forwarded and recorded texts have the same meaning.
struct ForwarderCase {
  const char* name;
  std::function<std::string()> call;
  std::string neutral, forwarded, recorded;
};

// The texture case holds a reference to m, so the returned cases must not outlive it.
std::vector<ForwarderCase> Forwarders(FakeManagers& m) {
  auto some = [](bool b) { return std::string(b ? "some" : "none"); };
  // Shared by the write and read cases of one table, so reading back "font" means getting the same
  // object that was written. Each new table has its own font.
  auto font = std::make_shared<Font>("f");
  return {
      {"BundleManager_GetAsset/2", [=] { return some(GlobalBridge::BundleManager_GetAsset("MessageBox.prefab", typeid(Font)) != nullptr); }, "none", "some", "GetAsset(MessageBox.prefab,Font)"},
      {"BundleManager_GetAsset/3", [=] { return some(GlobalBridge::BundleManager_GetAsset("ToastUI.prefab", typeid(Font), true) != nullptr); }, "none", "some", "GetAsset(ToastUI.prefab,true)"},
      {"BundleManager_GetBundle", [=] { return some(GlobalBridge::BundleManager_GetBundle("ui", false) != nullptr); }, "none", "some", "GetBundle(ui)"},
      {"BundleManager_UnloadBundle", [] { GlobalBridge::BundleManager_UnloadBundle("ui"); return std::string(); }, "", "", "UnloadBundle(ui)"},
      {"BundleManager_UpdateAtlasCount/obj", [] { GlobalBridge::BundleManager_UpdateAtlasCount(true, "atlasA", Handle<Platform::GameObject>()); return std::string(); }, "", "", "Atlas(atlasA,on,obj)"},
      {"BundleManager_UpdateAtlasCount/name", [] { GlobalBridge::BundleManager_UpdateAtlasCount(false, "atlasA", std::string("spr")); return std::string(); }, "", "", "Atlas(atlasA,off,spr)"},
      {"CameraManager_AddOverLayCamera", [] { GlobalBridge::CameraManager_AddOverLayCamera({}); return std::string(); }, "", "", "AddOverLayCamera"},
      {"CameraManager_CurrentCamStack", [] { auto s = GlobalBridge::CameraManager_CurrentCamStack(); return s ? std::to_string(s->size()) : "no list"; }, "no list", "3", "CurrentCamStack"},
      {"LuaManager_CallMyFuntion", [] { auto v = GlobalBridge::LuaManager_CallMyFuntion("OnBack", {std::any(1), std::any(std::string("x"))}); return v.has_value() ? std::to_string(std::any_cast<int>(v)) : "no value"; }, "no value", "5", "Call(OnBack,2)"},
      {"LuaManager_DestroyLuaState", [] { GlobalBridge::LuaManager_DestroyLuaState(); return std::string(); }, "", "", "DestroyLuaState"},
      {"ResManager_GetTexture", [&m] { return GlobalBridge::ResManager_GetTexture("bg") == m.texture && m.texture ? "same" : "none"; }, "none", "same", "GetTexture(bg)"},
      {"ResManager_GetAsset", [=] { return some(GlobalBridge::ResManager_GetAsset("mat_screenBloom.mat", typeid(Font)) != nullptr); }, "none", "some", "GetAsset(mat_screenBloom.mat,Font)"},
      {"ResManager_Clear", [] { GlobalBridge::ResManager_Clear(); return std::string(); }, "", "", "Clear"},
      {"ResManager_PreferredFont/write", [=] { GlobalBridge::SetResManager_PreferredFont(font); return std::string(); }, "", "", "SetPreferredFont"},
      {"ResManager_PreferredFont/read", [=] { return GlobalBridge::ResManager_PreferredFont() == font ? "font" : "none"; }, "none", "font", "PreferredFont"},
      {"GetShader/2", [=] { return some(GlobalBridge::GetShader("Custom/Water", "Unlit/Color") != nullptr); }, "none", "some", "Shader(Custom/Water,Unlit/Color)"},
      {"GetShader/1", [=] { return some(GlobalBridge::GetShader("Custom/Water") != nullptr); }, "none", "some", "Shader(Custom/Water,Mobile/Diffuse)"},
  };
}

// Each shared_ptr uses the aliasing constructor: it shares ownership with m but points to one of
// its interface bases. The slots therefore keep the fake alive together with the caller.
void InstallAll(const std::shared_ptr<FakeManagers>& m) {
  GlobalBridge::SetBundleManager(std::shared_ptr<IBundleManager>(m, m.get()));
  GlobalBridge::SetCameraManager(std::shared_ptr<ICameraManager>(m, m.get()));
  GlobalBridge::SetLuaManager(std::shared_ptr<ILuaManager>(m, m.get()));
  GlobalBridge::SetResManager(std::shared_ptr<IResManager>(m, m.get()));
  GlobalBridge::SetShadersCache(std::shared_ptr<IShadersCache>(m, m.get()));
}
// nullptr matches the std::nullptr_t overload exactly, so the choice between the shared-object
// setter and the engine-object setter does not arise.
void ClearAll() {
  GlobalBridge::SetBundleManager(nullptr);
  GlobalBridge::SetCameraManager(nullptr);
  GlobalBridge::SetLuaManager(nullptr);
  GlobalBridge::SetResManager(nullptr);
  GlobalBridge::SetShadersCache(nullptr);
}

// Runs the same table through three rounds, so the neutral results are checked both before
// anything was installed and after clearing. The first round needs the manager slots to be empty
// at the start.
TEST(GlobalBridge, EveryManagerForwarderIsNeutralWhenEmptyAndForwardsUnchangedWhenSet) {
  auto m = std::make_shared<FakeManagers>();
  for (int round = 0; round < 3; ++round) {  // empty, installed, cleared
    if (round == 1) InstallAll(m);
    if (round == 2) ClearAll();
    for (auto& c : Forwarders(*m)) {
      SCOPED_TRACE(std::string(c.name) + " round " + std::to_string(round));
      // Needed for each case and not just for each round, since the comparison below covers the
      // entire list.
      g_calls.clear();
      EXPECT_EQ(c.call(), round == 1 ? c.forwarded : c.neutral);
      // In the empty and cleared rounds the fake is still alive through m, so an empty list shows
      // that the forwarder made no call, not that the receiver was gone.
      EXPECT_EQ(g_calls, round == 1 ? std::vector<std::string>{c.recorded} : std::vector<std::string>{});
    }
  }
}

// A component that also implements a manager interface. The slot holds it by its engine handle and
// finds the interface with a dynamic_cast on each access.
class CameraDriver : public Platform::MonoBehaviour, public ICameraManager {
 public:
  SORVA_COMPONENT(CameraDriver)
  void AddOverLayCamera(Handle<Camera>) override { Log("driver.Add"); }
  // Returns an empty but non-null stack, so the test can tell a working manager from the null
  // result of an unset slot.
  std::shared_ptr<CameraStack> CurrentCamStack() override { return std::make_shared<CameraStack>(); }
};

// Follows an engine object in a manager slot through its destruction, without ever clearing the
// slot by hand.
TEST(GlobalBridge, AnEngineObjectManagerReadsAsUnsetOnceDestroyed) {
  Platform::Player player;
  auto* go = Platform::GameObject::Create("start");
  auto* driver = go->AddComponent<CameraDriver>();
  // Goes to the setter that takes a handle, so the slot does not own the component and cannot keep
  // it alive.
  GlobalBridge::SetCameraManager(Handle<CameraDriver>(driver));
  g_calls.clear();
  GlobalBridge::CameraManager_AddOverLayCamera({});
  EXPECT_EQ(g_calls, std::vector<std::string>{"driver.Add"});
  EXPECT_NE(GlobalBridge::CameraManager_CurrentCamStack(), nullptr);
  Platform::Object::Destroy(go);
  player.Step();
  // Removes the "driver.Add" record of the first call, so that the emptiness check concerns only
  // the call after the destruction.
  g_calls.clear();
  GlobalBridge::CameraManager_AddOverLayCamera({});
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(GlobalBridge::CameraManager_CurrentCamStack(), nullptr);
  // An engine object that does not implement the interface is no manager.
  auto* other = Platform::GameObject::Create("other")->AddComponent<Owner>();
  GlobalBridge::SetCameraManager(Handle<Owner>(other));
  // The object is alive this time; the result is null because ManagerSlot::Get casts to the
  // interface and the cast fails.
  EXPECT_EQ(GlobalBridge::CameraManager_CurrentCamStack(), nullptr);
}

// Covers four states of a value slot: nothing installed, getter only, setter only, and both. The
// opening checks need slots that still have their initial defaults.
TEST(GlobalBridge, ValueSlotsReadDefaultsFollowTheirGetterAndWriteOnlyThroughTheirSetter) {
  EXPECT_FALSE(GlobalBridge::Lua_ArabDisplay());
  EXPECT_EQ(GlobalBridge::BaseDefine_AttStatus(), AuthorizationTrackingStatus::RESTRICTED);
  EXPECT_EQ(GlobalBridge::BaseDefine_AFConversionData(), "");
  EXPECT_EQ(GlobalBridge::BaseDefine_AFConversionData2(), "");
  EXPECT_TRUE(GlobalBridge::PaymentManager_UseConfirm2());
  EXPECT_TRUE(GlobalBridge::PaymentManager_UsePay2());

  GlobalBridge::SetLua_ArabDisplay(true);  // no setter: dropped
  EXPECT_FALSE(GlobalBridge::Lua_ArabDisplay());

  // Chosen to differ from the slot's default of false, so that a read of true can come only from
  // the getter.
  bool stored = true;
  GlobalBridge::ArabDisplay.SetData([&] { return stored; }, nullptr);
  EXPECT_TRUE(GlobalBridge::Lua_ArabDisplay());
  GlobalBridge::SetLua_ArabDisplay(false);  // getter only: write dropped
  EXPECT_TRUE(GlobalBridge::Lua_ArabDisplay());

  std::vector<AuthorizationTrackingStatus> written;
  // With no getter, what was written can be seen only by the setter itself, so the setter collects
  // it in a list.
  GlobalBridge::AttStatus.SetData(nullptr, [&](AuthorizationTrackingStatus s) { written.push_back(s); });
  GlobalBridge::SetBaseDefine_AttStatus(AuthorizationTrackingStatus::AUTHORIZED);
  EXPECT_EQ(written, std::vector<AuthorizationTrackingStatus>{AuthorizationTrackingStatus::AUTHORIZED});
  EXPECT_EQ(GlobalBridge::BaseDefine_AttStatus(), AuthorizationTrackingStatus::RESTRICTED);  // setter only: default

  std::string text;
  // With both sides working on the same variable the slot acts like stored text: what is written
  // is what the next read returns.
  GlobalBridge::AFConversionData.SetData([&] { return text; }, [&](std::string v) { text = std::move(v); });
  GlobalBridge::SetBaseDefine_AFConversionData("{\"act\":101}");
  EXPECT_EQ(GlobalBridge::BaseDefine_AFConversionData(), "{\"act\":101}");
  GlobalBridge::AFConversionData.SetData(nullptr, nullptr);
  // The local text still holds the JSON, so the empty result shows that the getter is gone and the
  // default is back.
  EXPECT_EQ(GlobalBridge::BaseDefine_AFConversionData(), "");
}

TEST(GlobalBridge, QuitGameAsksTheEngineToQuit) {
  // Starts from a reset application state, so that a quit requested earlier cannot satisfy the
  // check.
  Platform::Application::Reset();
  GlobalBridge::QuitGame();
  EXPECT_TRUE(Platform::Application::QuitRequested());
}

}  // namespace
