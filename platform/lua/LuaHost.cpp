#include "platform/lua/LuaHost.h"

#include <lua.hpp>

namespace Platform {

struct LuaHost::Core {
  lua_State* L = nullptr;
};

struct LuaFunction::Ref {
  std::weak_ptr<LuaHost::Core> core;
  int ref = LUA_NOREF;
  ~Ref() {
    // The registry slot belongs to the state: release it only while the state lives.
    if (auto c = core.lock(); c && c->L) luaL_unref(c->L, LUA_REGISTRYINDEX, ref);
  }
};

namespace {
// Each state carries a pointer to its host's shared core in its registry,
// so that a binder given only the state can make weak function references.
const char kCoreKey = 0;
std::weak_ptr<LuaHost::Core>* CoreOf(lua_State* L) {
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kCoreKey);
  auto* p = static_cast<std::weak_ptr<LuaHost::Core>*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return p;
}
}  // namespace

void PushLuaValue(lua_State* L, const LuaValue& v) {
  std::visit(
      [L](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) lua_pushnil(L);
        else if constexpr (std::is_same_v<T, bool>) lua_pushboolean(L, x);
        else if constexpr (std::is_same_v<T, std::int64_t>) lua_pushinteger(L, static_cast<lua_Integer>(x));
        else if constexpr (std::is_same_v<T, double>) lua_pushnumber(L, x);
        else lua_pushlstring(L, x.data(), x.size());
      },
      v);
}

LuaValue ToLuaValue(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
      return lua_toboolean(L, index) != 0;
    case LUA_TNUMBER:
      if (lua_isinteger(L, index)) return static_cast<std::int64_t>(lua_tointeger(L, index));
      return static_cast<double>(lua_tonumber(L, index));
    case LUA_TSTRING: {
      size_t n = 0;
      const char* s = lua_tolstring(L, index, &n);
      return std::string(s, n);
    }
    default:
      return std::monostate{};
  }
}

LuaFunction LuaFunction::FromStack(lua_State* L, int index) {
  LuaFunction f;
  auto* core = L ? CoreOf(L) : nullptr;
  if (!core || !lua_isfunction(L, index)) return f;
  lua_pushvalue(L, index);
  f.ref_ = std::make_shared<Ref>();
  f.ref_->core = *core;
  f.ref_->ref = luaL_ref(L, LUA_REGISTRYINDEX);
  return f;
}

bool LuaFunction::Alive() const {
  if (!ref_) return false;
  auto c = ref_->core.lock();
  return c && c->L;
}

LuaCallResult LuaFunction::Call(const std::vector<LuaValue>& args, int results) const {
  LuaCallResult out;
  auto c = ref_ ? ref_->core.lock() : nullptr;
  if (!c || !c->L) {
    out.stateGone = true;
    out.error = "the Lua state is gone";
    return out;
  }
  lua_State* L = c->L;
  const int base = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref_->ref);
  for (auto& a : args) PushLuaValue(L, a);
  if (lua_pcall(L, static_cast<int>(args.size()), results, 0) != LUA_OK) {
    out.error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "Lua error";
    lua_settop(L, base);
    return out;
  }
  out.ok = true;
  for (int i = base + 1; i <= lua_gettop(L); ++i) out.values.push_back(ToLuaValue(L, i));
  lua_settop(L, base);
  return out;
}

LuaHost::LuaHost() : core_(std::make_shared<Core>()) {
  core_->L = luaL_newstate();
  if (!core_->L) return;
  luaL_openlibs(core_->L);
  lua_pushlightuserdata(core_->L, new std::weak_ptr<Core>(core_));
  lua_rawsetp(core_->L, LUA_REGISTRYINDEX, &kCoreKey);
}

LuaHost::~LuaHost() { Destroy(); }

lua_State* LuaHost::State() const { return core_->L; }

void LuaHost::CollectBindings(const std::vector<LuaBinderList>& lists) {
  for (auto& list : lists) {
    if (!list) continue;
    for (auto& bind : *list) {
      if (!core_->L) return;  // a binder may have destroyed the state
      if (bind) bind(core_->L);
    }
  }
}

bool LuaHost::DoString(const std::string& chunk, std::string* error) {
  lua_State* L = core_->L;
  if (!L) {
    if (error) *error = "the Lua state is gone";
    return false;
  }
  if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=chunk") != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) {
    if (error) *error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "Lua error";
    lua_pop(L, 1);
    return false;
  }
  return true;
}

LuaFunction LuaHost::Global(const std::string& name) {
  lua_State* L = core_->L;
  if (!L) return {};
  lua_getglobal(L, name.c_str());
  auto f = LuaFunction::FromStack(L, -1);
  lua_pop(L, 1);
  return f;
}

void LuaHost::Destroy() {
  lua_State* L = core_->L;
  if (!L) return;
  auto* weak = CoreOf(L);
  // Mark it gone first, so finalizers that reach native code see no state.
  core_->L = nullptr;
  lua_close(L);
  delete weak;
}

}  // namespace Platform
