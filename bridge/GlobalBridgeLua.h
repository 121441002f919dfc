#pragma once
// The hook registry as the game's Lua scripts see it: a binder that makes
// the global table "GlobalBridge" with
//   Set<Hook>(fn or nil)           for the text and procedure hooks
//   <Field>:SetData(getter, setter) for the six value slots (either may be nil)
//   <Property>                     the six value properties, read and write
//   the text forwarders (LocalizationManager_GetString, ...).
// Lua functions are held weakly: once the state is destroyed a hook or
// getter made from one gives its neutral result (a getter: the slot's
// default). A Lua error inside a hook is one console error line and the
// neutral result, since it cannot cross into native callers.
struct lua_State;

namespace Platform {
class LuaHost;
}

namespace SorvaHot {

class GlobalBridgeLua {
 public:
  GlobalBridgeLua() = delete;
  // A binder for the registry's binder lists.
  static void Bind(lua_State* L);
  // What the Lua binding does when it collects its binding information:
  // hands the registry's three binder lists, engine, module, custom, to the
  // host, which runs them in that order.
  static void CollectBindings(Platform::LuaHost& host);
};

}  // namespace SorvaHot
