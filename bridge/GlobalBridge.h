#pragma once
// The hook registry: the single meeting point between this system and the
// hot-update side. Code here calls a static forwarder; the hot-update side
// installs the function or manager that the forwarder calls. An empty slot
// gives a fixed neutral result (empty text, no object, no action), so every
// caller works before and without the game's code. Forwarders pass
// arguments and results through unchanged.
//
// Slots hold no raw pointers. A hook may name an owner (the component whose
// state it captures); a manager is either a shared object or an engine
// object held by handle. Once the owner or the engine object is destroyed
// the slot reads as empty. Main thread only.
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/EngineTypes.h"
#include "bridge/Managers.h"
#include "bridge/ValueBridge.h"
#include "platform/engine/Object.h"
#include "platform/lua/LuaHost.h"

namespace SorvaHot {

enum class AuthorizationTrackingStatus { NOT_DETERMINED = 0, RESTRICTED = 1, DENIED = 2, AUTHORIZED = 3 };

namespace detail {

// A hook slot: the function, and the owner it lives on when it has one.
template <class F>
class HookSlot {
 public:
  void Set(std::function<F> fn, Platform::Handle<Platform::Object> owner, bool owned) {
    fn_ = std::move(fn);
    owner_ = owner;
    owned_ = owned && fn_;
  }
  const std::function<F>* Get() const {
    if (!fn_ || (owned_ && !owner_)) return nullptr;
    return &fn_;
  }

 private:
  std::function<F> fn_;
  Platform::Handle<Platform::Object> owner_;
  bool owned_ = false;
};

// A manager slot: a shared object, or an engine object implementing I.
template <class I>
class ManagerSlot {
 public:
  void Set(std::shared_ptr<I> shared) {
    shared_ = std::move(shared);
    object_.Reset();
  }
  void Set(Platform::Handle<Platform::Object> object) {
    shared_.reset();
    object_ = object;
  }
  I* Get() const {
    if (shared_) return shared_.get();
    return dynamic_cast<I*>(object_.Get());
  }

 private:
  std::shared_ptr<I> shared_;
  Platform::Handle<Platform::Object> object_;
};

}  // namespace detail

using Owner = Platform::Handle<Platform::Object>;
using TextureScaler = std::function<void(const std::shared_ptr<Texture2D>& tex, int newWidth, int newHeight)>;
using TextLookup = std::function<std::string(const std::string& name)>;
using TextSupplier = std::function<std::string()>;
using Procedure = std::function<void()>;
using TextProcedure = std::function<void(const std::string&)>;
using TextPairProcedure = std::function<void(const std::string&, const std::string&)>;
using BindListSupplier = std::function<std::vector<Platform::LuaBinder>()>;

// The hooks and the manager slots, each with the type it holds.
#define SORVA_BRIDGE_HOOKS(X) \
  X(BilinearScaleTexture, TextureScaler) \
  X(GetStringFromResource, TextLookup) \
  X(GetString, TextLookup) \
  X(PM_DestroyAll, Procedure) \
  X(SNC_DestoryAll, Procedure) \
  X(SNC_VKLoginFinish, TextProcedure) \
  X(GMW_DestroyAll, Procedure) \
  X(PostAppsFlyerData, TextPairProcedure) \
  X(GetUserId, TextSupplier) \
  X(GetDeviceId, TextSupplier) \
  X(GetBindList_Engine, BindListSupplier) \
  X(GetBindList_Dll, BindListSupplier) \
  X(GetBindList_Custom, BindListSupplier)
#define SORVA_BRIDGE_MANAGERS(X) \
  X(BundleManager, IBundleManager) \
  X(CameraManager, ICameraManager) \
  X(LuaManager, ILuaManager) \
  X(ResManager, IResManager) \
  X(ShadersCache, IShadersCache)

// Declares the public setter of one hook. Without an owner the hook stays
// until replaced; with one it reads as empty once the owner is destroyed.
#define SORVA_BRIDGE_HOOK_SETTER(Name, Type)                 \
  static void Set##Name(Type fn);                            \
  static void Set##Name(Type fn, Owner owner);

// Declares the setters of one manager slot; nullptr clears it.
#define SORVA_BRIDGE_MANAGER_SETTER(Name, Interface)          \
  static void Set##Name(std::shared_ptr<Interface> manager); \
  static void Set##Name(Owner engineObject);                 \
  static void Set##Name(std::nullptr_t);

class GlobalBridge {
 public:
  GlobalBridge() = delete;

  // Value slots: the hot-update side installs getter and setter on the
  // field; everybody reads and writes through the property.
  static inline ValueBridge<bool> ArabDisplay{false};
  static inline ValueBridge<AuthorizationTrackingStatus> AttStatus{AuthorizationTrackingStatus::RESTRICTED};
  static inline ValueBridge<std::string> AFConversionData{std::string()};
  static inline ValueBridge<std::string> AFConversionData2{std::string()};
  static inline ValueBridge<bool> UseConfirm2{true};
  static inline ValueBridge<bool> UsePay2{true};

  static bool Lua_ArabDisplay() { return ArabDisplay.Value(); }
  static void SetLua_ArabDisplay(bool v) { ArabDisplay.SetValue(v); }
  static AuthorizationTrackingStatus BaseDefine_AttStatus() { return AttStatus.Value(); }
  static void SetBaseDefine_AttStatus(AuthorizationTrackingStatus v) { AttStatus.SetValue(v); }
  static std::string BaseDefine_AFConversionData() { return AFConversionData.Value(); }
  static void SetBaseDefine_AFConversionData(std::string v) { AFConversionData.SetValue(std::move(v)); }
  static std::string BaseDefine_AFConversionData2() { return AFConversionData2.Value(); }
  static void SetBaseDefine_AFConversionData2(std::string v) { AFConversionData2.SetValue(std::move(v)); }
  static bool PaymentManager_UseConfirm2() { return UseConfirm2.Value(); }
  static void SetPaymentManager_UseConfirm2(bool v) { UseConfirm2.SetValue(v); }
  static bool PaymentManager_UsePay2() { return UsePay2.Value(); }
  static void SetPaymentManager_UsePay2(bool v) { UsePay2.SetValue(v); }

  // Hook setters (an empty function clears the hook).
  SORVA_BRIDGE_HOOKS(SORVA_BRIDGE_HOOK_SETTER)

  // Hook forwarders.
  // Rescales tex in place to the new size; its caller keeps the same texture.
  static void Lua_BilinearScaleTexture(const std::shared_ptr<Texture2D>& tex, int newWidth, int newHeight);
  static std::string LocalizationManager_GetStringFromResource(const std::string& name);
  static std::string LocalizationManager_GetString(const std::string& name);
  static void PaymentManager_DestroyAll();
  static void SocialNetworkConnector_DestoryAll();
  static void SocialNetworkConnector_VKLoginFinish(const std::string& id);
  static void GuideManagerWrapper_DestroyAll();
  static void Tracker_PostAppsFlyerData(const std::string& name, const std::string& value);
  static std::string BaseDefine_GetUserId();
  static std::string BaseDefine_GetDeviceId();
  // The binder lists, read by the Lua binding in the order engine, module,
  // custom; no list while the hook is empty.
  static Platform::LuaBinderList BindEngine_BindList();
  static Platform::LuaBinderList BindDll_BindList();
  static Platform::LuaBinderList BindCustom_BindList();

  // Manager setters.
  SORVA_BRIDGE_MANAGERS(SORVA_BRIDGE_MANAGER_SETTER)

  // Manager forwarders.
  static std::shared_ptr<Platform::Object> BundleManager_GetAsset(const std::string& name, AssetType type);
  static std::shared_ptr<Platform::Object> BundleManager_GetAsset(const std::string& name, AssetType type, bool doSmobe);
  static std::shared_ptr<Platform::AssetBundle> BundleManager_GetBundle(const std::string& bundle, bool doSmobe);
  static void BundleManager_UnloadBundle(const std::string& bundle);
  static void BundleManager_UpdateAtlasCount(bool flag, const std::string& atlasName, Platform::Handle<Platform::GameObject> spriteObj);
  static void BundleManager_UpdateAtlasCount(bool flag, const std::string& atlasName, const std::string& spriteName);
  static void CameraManager_AddOverLayCamera(Platform::Handle<Camera> camera);
  static std::shared_ptr<CameraStack> CameraManager_CurrentCamStack();
  static std::any LuaManager_CallMyFuntion(const std::string& functionStr, const std::vector<std::any>& args);
  static void LuaManager_DestroyLuaState();
  static std::shared_ptr<Texture2D> ResManager_GetTexture(const std::string& resName);
  static std::shared_ptr<Platform::Object> ResManager_GetAsset(const std::string& name, AssetType type);
  static void ResManager_Clear();
  static std::shared_ptr<Font> ResManager_PreferredFont();
  static void SetResManager_PreferredFont(std::shared_ptr<Font> font);
  static std::shared_ptr<Shader> GetShader(const std::string& shaderName, const std::string& fallbackShader);
  static std::shared_ptr<Shader> GetShader(const std::string& shaderName);

  // Logs "Quit Game" and asks the engine to quit.
  static void QuitGame();
};

#undef SORVA_BRIDGE_HOOK_SETTER
#undef SORVA_BRIDGE_MANAGER_SETTER

}  // namespace SorvaHot
