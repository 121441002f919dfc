/*
 * Lets scripts use native objects through userdata boxes that carry an instance id and a class
 * description. Push makes a box and attaches the class's metatable, which is built once per state
 * and kept in the registry under the class's address. Index, NewIndex and Call get the class from
 * their first upvalue, find the member, and turn the id back into an object before running native
 * code. BindComponents creates the global tables whose Get and Add functions start from an object
 * name and end in Push. Errors leave by a long jump, so C++ objects with destructors are confined
 * to scopes that end before the raise.
 */
#include "platform/lua/LuaObjectClass.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>

#include <lua.hpp>

namespace Platform {

bool LuaRead(lua_State* L, int index, int& out) {
  // The type is tested first because lua_tointegerx on its own would also accept the string "5".
  if (lua_type(L, index) != LUA_TNUMBER) return false;
  int isInteger = 0;
  const lua_Integer v = lua_tointegerx(L, index, &isInteger);  // 3.0 counts, 3.5 does not
  // The range is checked before narrowing: 2147483648 is refused rather than wrapped to a negative
  // int.
  if (!isInteger || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  out = static_cast<int>(v);
  return true;
}
bool LuaRead(lua_State* L, int index, float& out) {
  if (lua_type(L, index) != LUA_TNUMBER) return false;
  out = static_cast<float>(lua_tonumber(L, index));
  return true;
}
bool LuaRead(lua_State* L, int index, bool& out) {
  if (lua_type(L, index) != LUA_TBOOLEAN) return false;
  out = lua_toboolean(L, index) != 0;
  return true;
}
bool LuaRead(lua_State* L, int index, std::string& out) {
  // Without this test lua_tolstring would accept a number and turn the stack slot itself into a
  // string.
  if (lua_type(L, index) != LUA_TSTRING) return false;
  size_t n = 0;
  const char* s = lua_tolstring(L, index, &n);
  out.assign(s, n);
  return true;
}
bool LuaRead(lua_State* L, int index, std::vector<std::string>& out) {
  if (lua_type(L, index) != LUA_TTABLE) return false;
  const lua_Unsigned n = lua_rawlen(L, index);
  // Items are gathered aside, so out keeps its old contents when an element is not a string, as
  // with {"a", 2}.
  std::vector<std::string> items;
  for (lua_Unsigned i = 1; i <= n; ++i) {
    lua_rawgeti(L, index, static_cast<lua_Integer>(i));
    std::string s;
    const bool ok = LuaRead(L, -1, s);
    // Popped before the result is tested, so the stack is balanced on failure too and a negative
    // index still means the table in the next round.
    lua_pop(L, 1);
    if (!ok) return false;
    items.push_back(std::move(s));
  }
  out = std::move(items);
  return true;
}
void LuaPush(lua_State* L, int v) { lua_pushinteger(L, v); }
void LuaPush(lua_State* L, float v) { lua_pushnumber(L, v); }
void LuaPush(lua_State* L, bool v) { lua_pushboolean(L, v); }
void LuaPush(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }

namespace {

// What a script holds: the object's id and the class it was handed out as.
struct Box {
  ObjectId id;
  // May be a more derived class than the one the script asked for, since Push chooses by dynamic
  // type.
  const LuaObjectClass* cls;
};

// Marks the metatables of this file, so a foreign userdata is never read as a Box.
const char kBoxMarker = 0;
const char* const kFamilyMeta = "Platform.LuaObjectClass.family";

// Lives inside a Lua userdata, so its vector is released by FamilyGc and not by a C++ scope.
struct Family {
  std::vector<const LuaObjectClass*> classes;
};

// Recognises a box by a metatable entry keyed with the marker's address, read raw so no metamethod
// runs. Returns nullptr for other values and leaves the stack as it was.
Box* ToBox(lua_State* L, int index) {
  void* p = lua_touserdata(L, index);
  if (!p || !lua_getmetatable(L, index)) return nullptr;
  lua_rawgetp(L, -1, &kBoxMarker);
  const bool ours = lua_toboolean(L, -1);
  lua_pop(L, 2);
  return ours ? static_cast<Box*>(p) : nullptr;
}

// The object behind a box while it lives and is not being destroyed.
Object* Live(const Box& box) {
  Object* obj = Object::Lookup(box.id);
  return obj && !obj->IsDestroying() ? obj : nullptr;
}

// Raises the message on top of the stack, prefixed with the script position.
[[noreturn]] void RaiseTop(lua_State* L) {
  // The position is pushed last and then moved below the message, so the concatenation gives
  // "script:3: message". The jump skips destructors, so callers must hold no C++ object that needs
  // one.
  luaL_where(L, 1);
  lua_insert(L, -2);
  lua_concat(L, 2);
  lua_error(L);
  std::abort();  // lua_error does not return
}

// Pushes "Class.member problem" when there is a problem, so that the
// caller's strings are gone before it raises.
bool PushedError(lua_State* L, const LuaObjectClass& cls, const std::string& member, const std::string& problem) {
  // An empty problem means success and pushes nothing. Otherwise "Door", "speed" and "expects a
  // number" become "Door.speed expects a number" on top of the stack.
  if (problem.empty()) return false;
  lua_pushfstring(L, "%s.%s ", cls.name().c_str(), member.c_str());
  lua_pushlstring(L, problem.data(), problem.size());
  lua_concat(L, 2);
  return true;
}

}  // namespace

// The Lua entry points; friends of the class for its private parts.
struct LuaObjectClassAccess {
  static const LuaObjectClass* Cls(lua_State* L) {
    return static_cast<const LuaObjectClass*>(lua_touserdata(L, lua_upvalueindex(1)));
  }

  // Reading a method does not need a living object; that test waits until Call. Each such read
  // builds a new closure, so two reads of the same method do not compare equal in Lua.
  static int Index(lua_State* L) {
    const LuaObjectClass* cls = Cls(L);
    const Box* box = ToBox(L, 1);
    size_t n = 0;
    const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tolstring(L, 2, &n) : nullptr;
    const LuaObjectClass::Member* m = key && box ? cls->Find(std::string_view(key, n)) : nullptr;
    if (!m) {
      lua_pushnil(L);
      return 1;
    }
    if (m->method) {
      lua_pushlightuserdata(L, const_cast<LuaObjectClass*>(cls));
      // The raw pointer holds because map nodes stay in place when other members are added; the
      // class must still outlive the closure.
      lua_pushlightuserdata(L, const_cast<LuaObjectClass::Member*>(m));
      lua_pushcclosure(L, Call, 2);
      return 1;
    }
    Object* obj = Live(*box);
    if (!obj) luaL_error(L, "%s.%s: the %s is gone (destroyed)", cls->name_.c_str(), m->name.c_str(), cls->name_.c_str());
    m->get(L, *obj);
    return 1;
  }

  static int NewIndex(lua_State* L) {
    const LuaObjectClass* cls = Cls(L);
    const Box* box = ToBox(L, 1);
    size_t n = 0;
    const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tolstring(L, 2, &n) : nullptr;
    // The key is settled before the box is looked at, because the later messages format it as a
    // string. An assignment such as obj[1] = 2 ends here and reports "number".
    if (!key) luaL_error(L, "%s has no exported field of type %s", cls->name_.c_str(), luaL_typename(L, 2));
    const LuaObjectClass::Member* m = box ? cls->Find(std::string_view(key, n)) : nullptr;
    if (!m) luaL_error(L, "%s has no exported field '%s'", cls->name_.c_str(), key);
    // Functions land here as well as read-only properties, since Function stores no setter.
    if (!m->set) luaL_error(L, "%s.%s cannot be assigned", cls->name_.c_str(), key);
    Object* obj = Live(*box);
    if (!obj) luaL_error(L, "%s.%s: the %s is gone (destroyed)", cls->name_.c_str(), key, cls->name_.c_str());
    // Index 3 is the assigned value. The setter's returned string is a temporary that is destroyed
    // when the condition ends, before RaiseTop jumps.
    if (PushedError(L, *cls, m->name, m->set(L, *obj, 3))) RaiseTop(L);
    return 0;
  }

  static int Call(lua_State* L) {
    const LuaObjectClass* cls = Cls(L);
    const auto* m = static_cast<const LuaObjectClass::Member*>(lua_touserdata(L, lua_upvalueindex(2)));
    const Box* box = ToBox(L, 1);
    // Calling with '.' puts the first real argument, or nothing, where the box belongs.
    if (!box) luaL_error(L, "%s.%s expects a %s as its object (call it with ':')", cls->name_.c_str(), m->name.c_str(), cls->name_.c_str());
    Object* obj = Live(*box);
    if (!obj) luaL_error(L, "%s.%s: the %s is gone (destroyed)", cls->name_.c_str(), m->name.c_str(), cls->name_.c_str());
    // A script can take a method from one object and call it on another, so the type is tested
    // before the method receives the object. Derived types pass.
    if (!cls->Is(*obj)) luaL_error(L, "%s.%s expects a %s, got a %s", cls->name_.c_str(), m->name.c_str(), cls->name_.c_str(), box->cls->name_.c_str());
    int results = 0;
    {
      // The Outcome and its string die with this block. Only the count survives, with -1 meaning
      // that the error text is on top of the stack.
      LuaObjectClass::Outcome r = m->method(L, *obj);
      results = PushedError(L, *cls, m->name, r.error) ? -1 : r.results;
    }
    if (results < 0) RaiseTop(L);
    return results;
  }

  // Separate pushes of one object give separate userdata, which compare equal here by id. Liveness
  // plays no part, so two boxes of the same destroyed object stay equal.
  static int Eq(lua_State* L) {
    const Box* a = ToBox(L, 1);
    const Box* b = ToBox(L, 2);
    lua_pushboolean(L, a && b && a->id == b->id);
    return 1;
  }

  static int ToString(lua_State* L) {
    const Box* box = ToBox(L, 1);
    if (box && Live(*box)) lua_pushfstring(L, "%s %I", box->cls->name_.c_str(), static_cast<lua_Integer>(box->id));
    else lua_pushfstring(L, "%s (gone)", box ? box->cls->name_.c_str() : "?");
    return 1;
  }

  // The class's metatable in this state, made on first use.
  static void PushMetatable(lua_State* L, const LuaObjectClass* cls) {
    // A cached table is left on the stack for the caller; otherwise the nil is popped and the
    // table is built.
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, cls) == LUA_TTABLE) return;
    lua_pop(L, 1);
    lua_createtable(L, 0, 8);
    lua_pushboolean(L, 1);
    lua_rawsetp(L, -2, &kBoxMarker);
    const luaL_Reg fns[] = {{"__index", Index}, {"__newindex", NewIndex}, {"__eq", Eq}, {"__tostring", ToString}, {nullptr, nullptr}};
    lua_pushlightuserdata(L, const_cast<LuaObjectClass*>(cls));
    // Gives the four functions the class as upvalue 1, where Cls looks for it, and pops the
    // pointer.
    luaL_setfuncs(L, fns, 1);
    lua_pushlstring(L, cls->name_.data(), cls->name_.size());
    lua_setfield(L, -2, "__name");
    // Scripts cannot read or replace it, so they cannot reach the dispatch.
    lua_pushlstring(L, cls->name_.data(), cls->name_.size());
    lua_setfield(L, -2, "__metatable");
    // lua_rawsetp pops what it stores, so a copy goes to the registry and the original stays for
    // the caller.
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, cls);
  }

  static const Family& FamilyOf(lua_State* L) { return *static_cast<Family*>(lua_touserdata(L, lua_upvalueindex(2))); }

  // Get(objectName) / Add(objectName) of a class's global table.
  template <bool kAdd>
  static int OnObject(lua_State* L) {
    const LuaObjectClass* cls = Cls(L);
    const char* verb = kAdd ? "Add" : "Get";
    if (lua_type(L, 1) != LUA_TSTRING) luaL_error(L, "%s.%s expects an object name", cls->name_.c_str(), verb);
    size_t n = 0;
    const char* name = lua_tolstring(L, 1, &n);
    GameObject* go = nullptr;
    {
      // The string's scope closes before the luaL_error below, which would otherwise skip its
      // destructor.
      const std::string objectName(name, n);
      go = GameObject::Find(objectName);
    }
    if (!go) luaL_error(L, "%s.%s: no active object named '%s'", cls->name_.c_str(), verb, name);
    // add_ is set whenever the Add variant runs, because BindComponents registers that function
    // only for classes that have it. A null component from get_ reaches the script as nil.
    Component* c = kAdd ? cls->add_(*go) : cls->get_(*go);
    cls->Push(L, c, FamilyOf(L).classes);
    return 1;
  }

  // Runs only the destructor; the memory itself belongs to Lua.
  static int FamilyGc(lua_State* L) {
    static_cast<Family*>(luaL_checkudata(L, 1, kFamilyMeta))->~Family();
    return 0;
  }

  static void BindComponents(lua_State* L, const std::vector<const LuaObjectClass*>& family) {
    // The state owns the list the Get and Add functions read.
    void* mem = lua_newuserdatauv(L, sizeof(Family), 0);
    // The list is constructed before the metatable is attached, so the collector cannot run
    // FamilyGc on raw memory.
    new (mem) Family{family};
    // False when an earlier call already made the metatable in this state; it is pushed either
    // way.
    if (luaL_newmetatable(L, kFamilyMeta)) {
      lua_pushcfunction(L, FamilyGc);
      lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    // An absolute index, because the pushes in the loop shift negative ones.
    const int familyIndex = lua_gettop(L);
    for (const LuaObjectClass* cls : family) {
      lua_newtable(L);
      lua_pushlightuserdata(L, const_cast<LuaObjectClass*>(cls));
      lua_pushvalue(L, familyIndex);
      lua_pushcclosure(L, OnObject<false>, 2);
      lua_setfield(L, -2, "Get");
      if (cls->add_) {
        lua_pushlightuserdata(L, const_cast<LuaObjectClass*>(cls));
        lua_pushvalue(L, familyIndex);
        lua_pushcclosure(L, OnObject<true>, 2);
        lua_setfield(L, -2, "Add");
      }
      lua_setglobal(L, cls->name_.c_str());
    }
    // The closures hold the userdata as upvalue 2, so the list lives on after this pop.
    lua_pop(L, 1);
  }
};

LuaObjectClass& LuaObjectClass::Property(const std::string& name, Getter get, Setter set) {
  // A name used again replaces the earlier member, even one added by Function.
  members_.insert_or_assign(name, Member{name, std::move(get), std::move(set), nullptr});
  return *this;
}

LuaObjectClass& LuaObjectClass::Function(const std::string& name, Method method) {
  members_.insert_or_assign(name, Member{name, nullptr, nullptr, std::move(method)});
  return *this;
}

LuaObjectClass& LuaObjectClass::Inherit(const LuaObjectClass& base) {
  // Members are copied, so later additions to the base do not show up here. They also replace
  // members of the same name, so overrides have to be added after Inherit.
  for (auto& [name, m] : base.members_) members_.insert_or_assign(name, m);
  return *this;
}

const LuaObjectClass::Member* LuaObjectClass::Find(std::string_view key) const {
  // The map's transparent comparison takes the string_view directly, without building a
  // std::string per lookup.
  auto it = members_.find(key);
  return it == members_.end() ? nullptr : &it->second;
}

// Built once, on the first call. It has no get_ function, so it is meant for Inherit and must not
// be in a family given to BindComponents.
const LuaObjectClass& LuaObjectClass::Behaviour() {
  static const LuaObjectClass behaviour = [] {
    LuaObjectClass c("MonoBehaviour", typeid(MonoBehaviour),
                     [](const Object& o) { return dynamic_cast<const MonoBehaviour*>(&o) != nullptr; });
    c.Property(
        "enabled", [](lua_State* L, Object& o) { LuaPush(L, static_cast<MonoBehaviour&>(o).enabled()); },
        [](lua_State* L, Object& o, int index) -> std::string {
          bool v = false;
          if (!LuaRead(L, index, v)) return std::string("expects ") + LuaExpects<bool>();
          static_cast<MonoBehaviour&>(o).SetEnabled(v);
          return {};
        });
    return c;
  }();
  return behaviour;
}

void LuaObjectClass::Push(lua_State* L, const Object* obj, const std::vector<const LuaObjectClass*>& family) const {
  if (!obj) {
    lua_pushnil(L);
    return;
  }
  const LuaObjectClass* cls = this;
  // Only an exact type match counts. If B is listed and the object is a C derived from B, the box
  // keeps the class Push was called on.
  for (const LuaObjectClass* c : family)
    if (c->type_ == std::type_index(typeid(*obj))) cls = c;
  auto* box = static_cast<Box*>(lua_newuserdatauv(L, sizeof(Box), 0));
  box->id = obj->GetInstanceID();
  box->cls = cls;
  LuaObjectClassAccess::PushMetatable(L, cls);
  lua_setmetatable(L, -2);
}

void LuaObjectClass::BindComponents(lua_State* L, const std::vector<const LuaObjectClass*>& family) {
  LuaObjectClassAccess::BindComponents(L, family);
}

}  // namespace Platform
