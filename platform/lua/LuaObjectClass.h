#pragma once
// An engine class as the game's Lua scripts see it. A script holds an object
// of it as a userdata that keeps the object's id, never its address, so a
// destroyed object (also one destroyed earlier in this frame) reads as gone:
// using it is a Lua error that names the class and member, never a read of
// freed memory. The userdata holds nothing that needs the state or the
// object to outlive the other.
//
// Only listed members are reachable: reading any other key gives nil,
// writing one is an error. A component class also gets a global table with
// Get(objectName) and, unless it is abstract, Add(objectName), working on
// the first active object of that name.
//
// Members never raise Lua errors themselves, since a Lua error unwinds past
// C++ destructors: a setter or method returns its failure as text, and the
// dispatcher raises it once the native frames are done. A class must
// outlive every state it was bound into (binders keep theirs static).
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/engine/Object.h"

struct lua_State;

namespace Platform {

// Reads Lua argument `index` into a native value; false when its Lua type is
// not the value's (no conversion of strings to numbers or the like).
bool LuaRead(lua_State* L, int index, int& out);
bool LuaRead(lua_State* L, int index, float& out);
bool LuaRead(lua_State* L, int index, bool& out);
bool LuaRead(lua_State* L, int index, std::string& out);
bool LuaRead(lua_State* L, int index, std::vector<std::string>& out);  // a sequence of strings
void LuaPush(lua_State* L, int v);
void LuaPush(lua_State* L, float v);
void LuaPush(lua_State* L, bool v);
void LuaPush(lua_State* L, const std::string& v);
// What a script must pass for a value of type T ("an integer", ...).
template <class T>
const char* LuaExpects() {
  if constexpr (std::is_same_v<T, bool>) return "a boolean";
  else if constexpr (std::is_same_v<T, int>) return "an integer in the 32-bit range";
  else if constexpr (std::is_same_v<T, float>) return "a number";
  else if constexpr (std::is_same_v<T, std::string>) return "a string";
  else return "a table of strings";
}

class LuaObjectClass {
 public:
  // Pushes exactly one value.
  using Getter = std::function<void(lua_State* L, Object& obj)>;
  // Writes the Lua value at `index` into obj: empty on success, else what
  // was wrong ("expects a number"; the error names class and member).
  using Setter = std::function<std::string(lua_State* L, Object& obj, int index)>;
  // Arguments start at index 2 (1 is the object); pushes its results.
  struct Outcome {
    int results = 0;
    std::string error;  // non-empty: the call failed, nothing was pushed ("expects ...")
  };
  using Method = std::function<Outcome(lua_State* L, Object& obj)>;

  // A component class T: Get finds a T (or a class derived from it) on the
  // named object; Add, unless T is abstract, adds a new T.
  template <class T>
  static LuaObjectClass Component(std::string name) {
    LuaObjectClass c(std::move(name), typeid(T), [](const Object& o) { return dynamic_cast<const T*>(&o) != nullptr; });
    c.get_ = [](GameObject& go) -> Platform::Component* { return go.GetComponent<T>(); };
    if constexpr (!std::is_abstract_v<T>) c.add_ = [](GameObject& go) -> Platform::Component* { return go.AddComponent<T>(); };
    return c;
  }

  LuaObjectClass& Property(const std::string& name, Getter get, Setter set = nullptr);
  LuaObjectClass& Function(const std::string& name, Method method);
  // The members of an exported base class.
  LuaObjectClass& Inherit(const LuaObjectClass& base);

  // A public field of T (bool, int, float, string) as a read/write property.
  template <class T, class V>
  LuaObjectClass& Field(const std::string& name, V T::*member) {
    return Property(
        name, [member](lua_State* L, Object& o) { LuaPush(L, static_cast<T&>(o).*member); },
        [member](lua_State* L, Object& o, int index) -> std::string {
          V v{};
          if (!LuaRead(L, index, v)) return std::string("expects ") + LuaExpects<V>();
          static_cast<T&>(o).*member = v;
          return {};
        });
  }

  // The read/write property `enabled` of every scripted component.
  static const LuaObjectClass& Behaviour();

  const std::string& name() const { return name_; }
  bool Is(const Object& obj) const { return is_(obj); }

  // Pushes a userdata for obj, or nil for nullptr. Of `family`, the class
  // whose own type is obj's dynamic type is used, else this one, so a
  // script sees the members of the most derived exported class.
  void Push(lua_State* L, const Object* obj, const std::vector<const LuaObjectClass*>& family = {}) const;

  // Makes one global table per class of `family`, named after it, with Get
  // and Add as above.
  static void BindComponents(lua_State* L, const std::vector<const LuaObjectClass*>& family);

  struct Member {
    std::string name;
    Getter get;
    Setter set;
    Method method;
  };
  // The exported member of that name, or nullptr.
  const Member* Find(std::string_view key) const;

 private:
  LuaObjectClass(std::string name, std::type_index type, bool (*is)(const Object&))
      : name_(std::move(name)), type_(type), is_(is) {}

  std::string name_;
  std::type_index type_;
  bool (*is_)(const Object&);
  Platform::Component* (*get_)(GameObject&) = nullptr;
  Platform::Component* (*add_)(GameObject&) = nullptr;
  std::map<std::string, Member, std::less<>> members_;

  friend struct LuaObjectClassAccess;  // the Lua entry points in the .cpp
};

}  // namespace Platform
