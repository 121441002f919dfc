#pragma once
// The Lua 5.4 host: owns one Lua state, runs the binders that register
// native classes into it, runs chunks, and can be destroyed (the state is
// closed; the host object stays). Native code keeps Lua functions as
// LuaFunction, a weak reference: once the state is gone, calling it gives
// no result instead of touching freed memory. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct lua_State;

namespace Platform {

// A binder registers a group of classes into a Lua state.
using LuaBinder = std::function<void(lua_State*)>;
// One binder list; absent when its provider has none.
using LuaBinderList = std::optional<std::vector<LuaBinder>>;

// A Lua value as native code sees it: nil, boolean, integer, number, string.
using LuaValue = std::variant<std::monostate, bool, std::int64_t, double, std::string>;

void PushLuaValue(lua_State* L, const LuaValue& v);
// Other Lua types (tables, functions, userdata) read as nil.
LuaValue ToLuaValue(lua_State* L, int index);

struct LuaCallResult {
  bool ok = false;           // false: the state is gone, or the call raised
  bool stateGone = false;    // the state was destroyed before the call
  std::vector<LuaValue> values;
  std::string error;         // the Lua error text when the call raised
};

class LuaFunction {
 public:
  LuaFunction() = default;
  // References the function at `index` of L's stack; empty when it is not a
  // function or L does not belong to a LuaHost.
  static LuaFunction FromStack(lua_State* L, int index);

  explicit operator bool() const { return static_cast<bool>(ref_); }
  // True while the function and its state exist.
  bool Alive() const;
  // Calls it with the arguments, keeping `results` results.
  LuaCallResult Call(const std::vector<LuaValue>& args = {}, int results = 1) const;

 private:
  struct Ref;
  std::shared_ptr<Ref> ref_;
};

class LuaHost {
 public:
  // A fresh state with the standard libraries.
  LuaHost();
  ~LuaHost();
  LuaHost(const LuaHost&) = delete;
  LuaHost& operator=(const LuaHost&) = delete;

  // The state, or nullptr after Destroy().
  lua_State* State() const;
  bool Alive() const { return State() != nullptr; }

  // Runs every binder of every list, list after list, each in its order;
  // absent lists and empty binders are skipped. Nothing runs on a destroyed
  // host.
  void CollectBindings(const std::vector<LuaBinderList>& lists);

  // Runs a chunk; false with the Lua error text on failure.
  bool DoString(const std::string& chunk, std::string* error = nullptr);
  // A global function of the state as a weak reference (empty when absent).
  LuaFunction Global(const std::string& name);

  // Closes the state. Every LuaFunction of it reads as gone afterwards.
  void Destroy();

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace Platform
