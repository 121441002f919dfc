/*
 * Builds the global Lua table GlobalBridge, through which scripts install functions into the
 * static slots of the registry and read and write its values. Installing goes from a closure
 * carrying a pointer to a static table row, through an argument check and a reference to the Lua
 * function, to a C++ callable placed in the slot. A native call then runs the other way: slot,
 * callable, CallLua, and a conversion of the first result. Value properties have no stored entry
 * in the table, so each access to one reaches the metatable and goes through the registry. Bind
 * must run before a script names GlobalBridge.
 */
#include "bridge/GlobalBridgeLua.h"

#include <cstring>

#include <lua.hpp>

#include "bridge/GlobalBridge.h"
#include "platform/engine/Console.h"
#include "platform/lua/LuaHost.h"

namespace SorvaHot {
namespace {

using Platform::LuaFunction;
using Platform::LuaValue;

// The call's results, or nothing (reported when the function raised).
std::optional<std::vector<LuaValue>> CallLua(const LuaFunction& f, const std::vector<LuaValue>& args, int results) {
  // A destroyed state is an expected condition and stays silent, while an error raised by the
  // function is logged. Both end as nullopt, so callers see one kind of failure.
  auto r = f.Call(args, results);
  if (r.ok) return std::move(r.values);
  if (!r.stateGone) Platform::Console::Error("GlobalBridge Lua hook failed: " + r.error);
  return std::nullopt;
}

// Gives empty text for a failed call, for no result and for a result that is not a string. A hook
// that returns the number 10086 instead of "10086" therefore reads as empty.
std::string AsText(const std::optional<std::vector<LuaValue>>& v) {
  if (!v || v->empty()) return "";
  auto* s = std::get_if<std::string>(&v->front());
  return s ? *s : "";
}

// A nil from Lua arrives as an empty reference and must become an empty std::function, because
// that is what clears the slot. A lambda around the empty reference would make the slot look
// filled.
TextLookup LookupFrom(LuaFunction f) {
  if (!f) return nullptr;
  return [f](const std::string& name) { return AsText(CallLua(f, {name}, 1)); };
}
TextSupplier SupplierFrom(LuaFunction f) {
  if (!f) return nullptr;
  return [f] { return AsText(CallLua(f, {}, 1)); };
}
// Asks for zero results, so whatever the Lua function returns is dropped.
Procedure ProcedureFrom(LuaFunction f) {
  if (!f) return nullptr;
  return [f] { CallLua(f, {}, 0); };
}
TextProcedure TextProcedureFrom(LuaFunction f) {
  if (!f) return nullptr;
  return [f](const std::string& a) { CallLua(f, {a}, 0); };
}
TextPairProcedure TextPairProcedureFrom(LuaFunction f) {
  if (!f) return nullptr;
  return [f](const std::string& a, const std::string& b) { CallLua(f, {a, b}, 0); };
}

// A row ties the Lua-visible name to the adapter matching the hook's signature. The install
// members are lambdas without captures, which lets them convert to plain function pointers.
struct HookEntry {
  const char* name;
  void (*install)(LuaFunction f);
};

// The closures made in Bind keep raw pointers to these rows, so the array must have static storage
// and outlast each Lua state.
const HookEntry kHooks[] = {
    {"SetGetString", [](LuaFunction f) { GlobalBridge::SetGetString(LookupFrom(std::move(f))); }},
    {"SetGetStringFromResource", [](LuaFunction f) { GlobalBridge::SetGetStringFromResource(LookupFrom(std::move(f))); }},
    {"SetGetUserId", [](LuaFunction f) { GlobalBridge::SetGetUserId(SupplierFrom(std::move(f))); }},
    {"SetGetDeviceId", [](LuaFunction f) { GlobalBridge::SetGetDeviceId(SupplierFrom(std::move(f))); }},
    {"SetPM_DestroyAll", [](LuaFunction f) { GlobalBridge::SetPM_DestroyAll(ProcedureFrom(std::move(f))); }},
    {"SetSNC_DestoryAll", [](LuaFunction f) { GlobalBridge::SetSNC_DestoryAll(ProcedureFrom(std::move(f))); }},
    {"SetSNC_VKLoginFinish", [](LuaFunction f) { GlobalBridge::SetSNC_VKLoginFinish(TextProcedureFrom(std::move(f))); }},
    {"SetGMW_DestroyAll", [](LuaFunction f) { GlobalBridge::SetGMW_DestroyAll(ProcedureFrom(std::move(f))); }},
    {"SetPostAppsFlyerData", [](LuaFunction f) { GlobalBridge::SetPostAppsFlyerData(TextPairProcedureFrom(std::move(f))); }},
};

// Value conversions between Lua and the slot types.
bool FromLua(const LuaValue& v, bool) {
  // Follows Lua truthiness and ignores the fallback: nil is false, and a non-boolean such as 0 or
  // "" is true.
  if (auto* b = std::get_if<bool>(&v)) return *b;
  return !std::holds_alternative<std::monostate>(v);
}
std::string FromLua(const LuaValue& v, const std::string& fallback) {
  auto* s = std::get_if<std::string>(&v);
  return s ? *s : fallback;
}
// Only an integer from 0 to 3 is cast: 3 gives AUTHORIZED, while 4, -1 or a string gives the
// fallback. The range check keeps values without an enumerator out of the slot.
AuthorizationTrackingStatus FromLua(const LuaValue& v, AuthorizationTrackingStatus fallback) {
  auto* i = std::get_if<std::int64_t>(&v);
  return i && *i >= 0 && *i <= 3 ? static_cast<AuthorizationTrackingStatus>(*i) : fallback;
}
LuaValue ToLua(bool v) { return v; }
LuaValue ToLua(const std::string& v) { return v; }
LuaValue ToLua(AuthorizationTrackingStatus v) { return static_cast<std::int64_t>(v); }

// Wraps each given function separately and leaves the other side empty, so a slot may have just a
// getter or just a setter. The getter captures the slot by reference, which holds because the
// slots are static members of GlobalBridge.
template <class T>
void SetData(ValueBridge<T>& slot, LuaFunction getter, LuaFunction setter) {
  typename ValueBridge<T>::Getter g;
  typename ValueBridge<T>::Setter s;
  if (getter)
    g = [getter, &slot]() -> T {
      auto r = CallLua(getter, {}, 1);
      // A failed call or a missing result gives the slot's default. A getter that returns nil does
      // deliver a result, so it goes through FromLua: false for a bool slot, even one whose
      // default is true.
      if (!r || r->empty()) return slot.DefaultValue();
      return FromLua(r->front(), slot.DefaultValue());
    };
  if (setter) s = [setter](T v) { CallLua(setter, {ToLua(v)}, 0); };
  slot.SetData(std::move(g), std::move(s));
}

// One value slot under its two Lua names: the field that carries SetData, and the property that
// scripts read and assign.
struct ValueEntry {
  const char* field;
  const char* property;
  void (*setData)(LuaFunction getter, LuaFunction setter);
  LuaValue (*read)();
  void (*write)(lua_State* L, int index);
};

// The type of the fallback selects the FromLua overload, so each write entry must pass a fallback
// of its slot's own type.
template <class T>
T Read(lua_State* L, int index, const T& fallback) {
  return FromLua(Platform::ToLuaValue(L, index), fallback);
}

// The fallbacks given to Read repeat the slot defaults declared in GlobalBridge. A value that does
// not convert is still written, as the fallback: assigning 7 to BaseDefine_AttStatus sends
// RESTRICTED to the setter.
const ValueEntry kValues[] = {
    {"ArabDisplay", "Lua_ArabDisplay", [](LuaFunction g, LuaFunction s) { SetData(GlobalBridge::ArabDisplay, g, s); },
     [] { return ToLua(GlobalBridge::Lua_ArabDisplay()); },
     [](lua_State* L, int i) { GlobalBridge::SetLua_ArabDisplay(Read(L, i, false)); }},
    {"AttStatus", "BaseDefine_AttStatus", [](LuaFunction g, LuaFunction s) { SetData(GlobalBridge::AttStatus, g, s); },
     [] { return ToLua(GlobalBridge::BaseDefine_AttStatus()); },
     [](lua_State* L, int i) { GlobalBridge::SetBaseDefine_AttStatus(Read(L, i, AuthorizationTrackingStatus::RESTRICTED)); }},
    {"AFConversionData", "BaseDefine_AFConversionData", [](LuaFunction g, LuaFunction s) { SetData(GlobalBridge::AFConversionData, g, s); },
     [] { return ToLua(GlobalBridge::BaseDefine_AFConversionData()); },
     [](lua_State* L, int i) { GlobalBridge::SetBaseDefine_AFConversionData(Read(L, i, std::string())); }},
    {"AFConversionData2", "BaseDefine_AFConversionData2", [](LuaFunction g, LuaFunction s) { SetData(GlobalBridge::AFConversionData2, g, s); },
     [] { return ToLua(GlobalBridge::BaseDefine_AFConversionData2()); },
     [](lua_State* L, int i) { GlobalBridge::SetBaseDefine_AFConversionData2(Read(L, i, std::string())); }},
    {"UseConfirm2", "PaymentManager_UseConfirm2", [](LuaFunction g, LuaFunction s) { SetData(GlobalBridge::UseConfirm2, g, s); },
     [] { return ToLua(GlobalBridge::PaymentManager_UseConfirm2()); },
     [](lua_State* L, int i) { GlobalBridge::SetPaymentManager_UseConfirm2(Read(L, i, true)); }},
    {"UsePay2", "PaymentManager_UsePay2", [](LuaFunction g, LuaFunction s) { SetData(GlobalBridge::UsePay2, g, s); },
     [] { return ToLua(GlobalBridge::PaymentManager_UsePay2()); },
     [](lua_State* L, int i) { GlobalBridge::SetPaymentManager_UsePay2(Read(L, i, true)); }},
};

// Argument `index` as a function reference; false when it is neither a
// function nor nil (checked before any native object exists, since a Lua
// error unwinds without destructors).
bool FunctionOrNil(lua_State* L, int index) { return lua_isnoneornil(L, index) || lua_isfunction(L, index); }
// An absent argument counts as nil, so SetData(getter) alone leaves the setter empty. Call it only
// after FunctionOrNil has accepted the argument.
LuaFunction Ref(lua_State* L, int index) { return lua_isnoneornil(L, index) ? LuaFunction() : LuaFunction::FromStack(L, index); }

// Upvalue 1 is the HookEntry row put there by Bind, which lets one C function serve all the hook
// setters.
int SetHook(lua_State* L) {
  const auto* e = static_cast<const HookEntry*>(lua_touserdata(L, lua_upvalueindex(1)));
  if (!FunctionOrNil(L, 1)) return luaL_error(L, "GlobalBridge.%s expects a function or nil", e->name);
  e->install(Ref(L, 1));
  return 0;
}

int SetDataFn(lua_State* L) {
  const auto* e = static_cast<const ValueEntry*>(lua_touserdata(L, lua_upvalueindex(1)));
  const int first = lua_istable(L, 1) ? 2 : 1;  // field:SetData(...) or field.SetData(...)
  if (!FunctionOrNil(L, first) || !FunctionOrNil(L, first + 1))
    return luaL_error(L, "GlobalBridge.%s.SetData expects functions or nil", e->field);
  e->setData(Ref(L, first), Ref(L, first + 1));
  return 0;
}

// The type test comes before lua_tostring because that call would turn a number key into a string
// in place on the stack.
const ValueEntry* Property(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TSTRING) return nullptr;
  const char* key = lua_tostring(L, index);
  for (auto& e : kValues)
    if (std::strcmp(e.property, key) == 0) return &e;
  return nullptr;
}

// Lua calls this only for keys absent from the table, so forwarders, setters and fields are found
// without it. Unknown names read as nil, as in a plain table.
int Index(lua_State* L) {
  const ValueEntry* e = Property(L, 2);
  if (!e) {
    lua_pushnil(L);
    return 1;
  }
  Platform::PushLuaValue(L, e->read());
  return 1;
}

int NewIndex(lua_State* L) {
  if (const ValueEntry* e = Property(L, 2)) {
    e->write(L, 3);
    return 0;
  }
  // Other keys are stored as ordinary entries. The raw set is required, since a normal set on this
  // table would call this metamethod again.
  lua_rawset(L, 1);
  return 0;
}

// Passes the length explicitly, so text with embedded zero bytes arrives whole.
int PushText(lua_State* L, const std::string& s) {
  lua_pushlstring(L, s.data(), s.size());
  return 1;
}
// Numbers are converted to text by Lua; nil, a missing argument, a table or a function gives empty
// text.
std::string ArgText(lua_State* L, int index) {
  size_t n = 0;
  const char* s = lua_tolstring(L, index, &n);
  return s ? std::string(s, n) : std::string();
}

const luaL_Reg kForwarders[] = {
    {"LocalizationManager_GetString", [](lua_State* L) { return PushText(L, GlobalBridge::LocalizationManager_GetString(ArgText(L, 1))); }},
    {"LocalizationManager_GetStringFromResource",
     [](lua_State* L) { return PushText(L, GlobalBridge::LocalizationManager_GetStringFromResource(ArgText(L, 1))); }},
    {"BaseDefine_GetUserId", [](lua_State* L) { return PushText(L, GlobalBridge::BaseDefine_GetUserId()); }},
    {"BaseDefine_GetDeviceId", [](lua_State* L) { return PushText(L, GlobalBridge::BaseDefine_GetDeviceId()); }},
    {nullptr, nullptr},
};

}  // namespace

// Keeps the new table on top of the stack throughout; each push below is consumed by a setfield or
// setmetatable, and the final setglobal pops the table itself.
void GlobalBridgeLua::Bind(lua_State* L) {
  lua_newtable(L);
  luaL_setfuncs(L, kForwarders, 0);
  for (auto& e : kHooks) {
    lua_pushlightuserdata(L, const_cast<HookEntry*>(&e));
    lua_pushcclosure(L, SetHook, 1);
    lua_setfield(L, -2, e.name);
  }
  for (auto& e : kValues) {
    lua_newtable(L);
    lua_pushlightuserdata(L, const_cast<ValueEntry*>(&e));
    lua_pushcclosure(L, SetDataFn, 1);
    // The first setfield puts SetData into the inner table, the second puts that inner table into
    // GlobalBridge under the field name.
    lua_setfield(L, -2, "SetData");
    lua_setfield(L, -2, e.field);
  }
  lua_newtable(L);  // metatable: the value properties
  lua_pushcfunction(L, Index);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, NewIndex);
  lua_setfield(L, -2, "__newindex");
  lua_setmetatable(L, -2);
  lua_setglobal(L, "GlobalBridge");
}

// The braced list is evaluated left to right, so the three forwarders are asked in binding order
// before the host receives the lists.
void GlobalBridgeLua::CollectBindings(Platform::LuaHost& host) {
  host.CollectBindings({GlobalBridge::BindEngine_BindList(), GlobalBridge::BindDll_BindList(), GlobalBridge::BindCustom_BindList()});
}

}  // namespace SorvaHot
