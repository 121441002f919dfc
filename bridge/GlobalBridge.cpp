/*
 * Routes static calls to hooks and managers that other code installs at run time. The setters,
 * made by macros, fill one static Slots object, and each call looks up its slot afresh. When
 * nothing is installed, the call does nothing or returns a neutral value: null, empty text, an
 * empty any or nullopt. Quitting goes straight to the engine instead.
 */
#include "bridge/GlobalBridge.h"

#include "base/Logger.h"
#include "platform/engine/Application.h"

namespace SorvaHot {
namespace {

// The setter macros reach these members by name, so a member and its entry in SORVA_BRIDGE_HOOKS
// or SORVA_BRIDGE_MANAGERS must be renamed together.
struct Slots {
  detail::HookSlot<void(const std::shared_ptr<Texture2D>&, int, int)> BilinearScaleTexture;
  detail::HookSlot<std::string(const std::string&)> GetStringFromResource;
  detail::HookSlot<std::string(const std::string&)> GetString;
  detail::HookSlot<void()> PM_DestroyAll;
  detail::HookSlot<void()> SNC_DestoryAll;
  detail::HookSlot<void(const std::string&)> SNC_VKLoginFinish;
  detail::HookSlot<void()> GMW_DestroyAll;
  detail::HookSlot<void(const std::string&, const std::string&)> PostAppsFlyerData;
  detail::HookSlot<std::string()> GetUserId;
  detail::HookSlot<std::string()> GetDeviceId;
  detail::HookSlot<std::vector<Platform::LuaBinder>()> GetBindList_Engine;
  detail::HookSlot<std::vector<Platform::LuaBinder>()> GetBindList_Dll;
  detail::HookSlot<std::vector<Platform::LuaBinder>()> GetBindList_Custom;

  // A manager can be installed as a shared pointer or as an Owner; the nullptr setter stores an
  // empty shared pointer.
  detail::ManagerSlot<IBundleManager> BundleManager;
  detail::ManagerSlot<ICameraManager> CameraManager;
  detail::ManagerSlot<ILuaManager> LuaManager;
  detail::ManagerSlot<IResManager> ResManager;
  detail::ManagerSlot<IShadersCache> ShadersCache;
};

// Built on first use, so a setter that runs during another file's static initialization still
// finds a constructed object.
Slots& S() {
  static Slots slots;
  return slots;
}

// Calls the hook when installed, else gives the neutral result.
template <class Slot, class R, class... A>
R Forward(const Slot& slot, R neutral, A&&... args) {
  // R is deduced from the neutral value, so callers pass std::string() and not "". A literal would
  // make R a character pointer, to which the hook's string does not convert.
  if (auto* fn = slot.Get()) return (*fn)(std::forward<A>(args)...);
  return neutral;
}
// The form for hooks without a result; an empty slot makes the call do nothing.
template <class Slot, class... A>
void Run(const Slot& slot, A&&... args) {
  if (auto* fn = slot.Get()) (*fn)(std::forward<A>(args)...);
}
template <class Slot>
Platform::LuaBinderList BindList(const Slot& slot) {
  if (auto* fn = slot.Get()) return (*fn)();
  // nullopt says that no hook is installed, which stays distinct from a hook that returns an empty
  // list.
  return std::nullopt;
}

}  // namespace

// Each hook gets two setters. The short one stores an empty owner with false, the other stores the
// given owner with true, so the slot can tell "no owner was named" from an owner that has become
// empty.
#define SORVA_BRIDGE_HOOK_SETTER(Name, Type)                                                   \
  void GlobalBridge::Set##Name(Type fn) { S().Name.Set(std::move(fn), {}, false); }            \
  void GlobalBridge::Set##Name(Type fn, Owner owner) { S().Name.Set(std::move(fn), owner, true); }
// A listed name without a member of the same name in Slots fails to compile here.
SORVA_BRIDGE_HOOKS(SORVA_BRIDGE_HOOK_SETTER)
#undef SORVA_BRIDGE_HOOK_SETTER

#define SORVA_BRIDGE_MANAGER_SETTER(Name, Interface)                                                  \
  void GlobalBridge::Set##Name(std::shared_ptr<Interface> manager) { S().Name.Set(std::move(manager)); } \
  void GlobalBridge::Set##Name(Owner engineObject) { S().Name.Set(engineObject); }                    \
  void GlobalBridge::Set##Name(std::nullptr_t) { S().Name.Set(std::shared_ptr<Interface>()); }
SORVA_BRIDGE_MANAGERS(SORVA_BRIDGE_MANAGER_SETTER)
#undef SORVA_BRIDGE_MANAGER_SETTER

void GlobalBridge::Lua_BilinearScaleTexture(const std::shared_ptr<Texture2D>& tex, int newWidth, int newHeight) {
  // The hook returns nothing, so a scaled result can reach the caller only through tex itself.
  Run(S().BilinearScaleTexture, tex, newWidth, newHeight);
}
std::string GlobalBridge::LocalizationManager_GetStringFromResource(const std::string& name) {
  // An empty result may mean a missing hook or a hook that returned empty text.
  return Forward(S().GetStringFromResource, std::string(), name);
}
std::string GlobalBridge::LocalizationManager_GetString(const std::string& name) { return Forward(S().GetString, std::string(), name); }
void GlobalBridge::PaymentManager_DestroyAll() { Run(S().PM_DestroyAll); }
void GlobalBridge::SocialNetworkConnector_DestoryAll() { Run(S().SNC_DestoryAll); }
void GlobalBridge::SocialNetworkConnector_VKLoginFinish(const std::string& id) { Run(S().SNC_VKLoginFinish, id); }
void GlobalBridge::GuideManagerWrapper_DestroyAll() { Run(S().GMW_DestroyAll); }
void GlobalBridge::Tracker_PostAppsFlyerData(const std::string& name, const std::string& value) { Run(S().PostAppsFlyerData, name, value); }
std::string GlobalBridge::BaseDefine_GetUserId() { return Forward(S().GetUserId, std::string()); }
std::string GlobalBridge::BaseDefine_GetDeviceId() { return Forward(S().GetDeviceId, std::string()); }
Platform::LuaBinderList GlobalBridge::BindEngine_BindList() { return BindList(S().GetBindList_Engine); }
Platform::LuaBinderList GlobalBridge::BindDll_BindList() { return BindList(S().GetBindList_Dll); }
Platform::LuaBinderList GlobalBridge::BindCustom_BindList() { return BindList(S().GetBindList_Custom); }

std::shared_ptr<Platform::Object> GlobalBridge::BundleManager_GetAsset(const std::string& name, AssetType type) {
  // The pointer is fetched for this one call and not kept, since a setter may replace the manager
  // between calls. The other manager calls follow the same pattern.
  auto* m = S().BundleManager.Get();
  return m ? m->GetAsset(name, type) : nullptr;
}
// Passes doSmobe on; the shorter form leaves that choice to the manager's own two-argument
// GetAsset.
std::shared_ptr<Platform::Object> GlobalBridge::BundleManager_GetAsset(const std::string& name, AssetType type, bool doSmobe) {
  auto* m = S().BundleManager.Get();
  return m ? m->GetAsset(name, type, doSmobe) : nullptr;
}
std::shared_ptr<Platform::AssetBundle> GlobalBridge::BundleManager_GetBundle(const std::string& bundle, bool doSmobe) {
  auto* m = S().BundleManager.Get();
  return m ? m->GetBundle(bundle, doSmobe) : nullptr;
}
void GlobalBridge::BundleManager_UnloadBundle(const std::string& bundle) {
  // Without a manager the request is dropped, not kept for one that is installed later.
  if (auto* m = S().BundleManager.Get()) m->UnloadBundle(bundle);
}
void GlobalBridge::BundleManager_UpdateAtlasCount(bool flag, const std::string& atlasName, Platform::Handle<Platform::GameObject> spriteObj) {
  // The handle is passed on as it is; whether the object still exists is not checked here.
  if (auto* m = S().BundleManager.Get()) m->UpdateAtlasCount(flag, atlasName, spriteObj);
}
// The sprite-name form reaches the manager's own sprite-name operation, so a
// report through it is not lost.
void GlobalBridge::BundleManager_UpdateAtlasCount(bool flag, const std::string& atlasName, const std::string& spriteName) {
  if (auto* m = S().BundleManager.Get()) m->UpdateAtlasCount(flag, atlasName, spriteName);
}
void GlobalBridge::CameraManager_AddOverLayCamera(Platform::Handle<Camera> camera) {
  if (auto* m = S().CameraManager.Get()) m->AddOverLayCamera(camera);
}
std::shared_ptr<CameraStack> GlobalBridge::CameraManager_CurrentCamStack() {
  auto* m = S().CameraManager.Get();
  // Callers must expect null here, as there is no stack without a camera manager.
  return m ? m->CurrentCamStack() : nullptr;
}
std::any GlobalBridge::LuaManager_CallMyFuntion(const std::string& functionStr, const std::vector<std::any>& args) {
  auto* m = S().LuaManager.Get();
  // Without a manager the any is empty, and a value any_cast on it throws std::bad_any_cast, so
  // test has_value() first.
  return m ? m->CallMyFuntion(functionStr, args) : std::any();
}
void GlobalBridge::LuaManager_DestroyLuaState() {
  if (auto* m = S().LuaManager.Get()) m->DestroyLuaState();
}
std::shared_ptr<Texture2D> GlobalBridge::ResManager_GetTexture(const std::string& resName) {
  auto* m = S().ResManager.Get();
  return m ? m->GetTexture(resName) : nullptr;
}
std::shared_ptr<Platform::Object> GlobalBridge::ResManager_GetAsset(const std::string& name, AssetType type) {
  auto* m = S().ResManager.Get();
  return m ? m->GetAsset(name, type) : nullptr;
}
void GlobalBridge::ResManager_Clear() {
  if (auto* m = S().ResManager.Get()) m->Clear();
}
std::shared_ptr<Font> GlobalBridge::ResManager_PreferredFont() {
  auto* m = S().ResManager.Get();
  return m ? m->PreferredFont() : nullptr;
}
void GlobalBridge::SetResManager_PreferredFont(std::shared_ptr<Font> font) {
  // With no manager the font is lost, and a later ResManager_PreferredFont will not return it.
  if (auto* m = S().ResManager.Get()) m->SetPreferredFont(std::move(font));
}
std::shared_ptr<Shader> GlobalBridge::GetShader(const std::string& shaderName, const std::string& fallbackShader) {
  auto* m = S().ShadersCache.Get();
  // The fallback is left to the cache to apply: without a cache the result is null even though a
  // fallback name was given.
  return m ? m->Get(shaderName, fallbackShader) : nullptr;
}
// Goes through the two-name form, so both share its null result when no cache is installed.
std::shared_ptr<Shader> GlobalBridge::GetShader(const std::string& shaderName) { return GetShader(shaderName, "Mobile/Diffuse"); }

void GlobalBridge::QuitGame() {
  // Logged first, so the line is written before the engine is asked to quit.
  Logger::Log("Quit Game");
  Platform::Application::Quit();
}

}  // namespace SorvaHot
