/*
 * Checks a Lua host through its public calls: running binder lists, running script text, and
 * calling script functions through references. Helper binders record their tags in a vector and
 * set globals, so both the run order and the state they ran against can be checked. The later
 * tests cover reference lifetime, including copies used after the state or the host object is
 * gone.
 */
#include "platform/lua/LuaHost.h"

#include <gtest/gtest.h>

#include <lua.hpp>

using namespace Platform;

namespace {

// The returned binder keeps a reference to order, so the vector must outlive it; the tag is
// copied.
LuaBinder Tagging(std::vector<std::string>& order, std::string tag) {
  return [&order, tag](lua_State* L) {
    order.push_back(tag);
    lua_pushstring(L, tag.c_str());
    lua_setglobal(L, ("bound_" + tag).c_str());
  };
}

TEST(LuaHost, BindersRunListAfterListInOrderIntoTheOwnedState) {
  LuaHost host;
  std::vector<std::string> order;
  host.CollectBindings({
      std::vector<LuaBinder>{Tagging(order, "e1"), Tagging(order, "e2")},
      std::nullopt,  // a provider without a list
      std::vector<LuaBinder>{LuaBinder{}, Tagging(order, "c1")},
  });
  // The absent list and the empty LuaBinder add no tag and do not stop the binders after them.
  EXPECT_EQ(order, (std::vector<std::string>{"e1", "e2", "c1"}));
  std::string err;
  ASSERT_TRUE(host.DoString("assert(bound_e1 == 'e1' and bound_c1 == 'c1')", &err)) << err;
}

TEST(LuaHost, FunctionsCallWithValuesAndReportErrors) {
  LuaHost host;
  ASSERT_TRUE(host.DoString("function echo(...) return ... end\n"
                            "function boom() error('bad thing', 0) end"));
  auto echo = host.Global("echo");
  ASSERT_TRUE(echo);
  // The explicit length 3 keeps the zero byte inside the string; passing it as a C string would
  // cut it to "x".
  auto r = echo.Call({LuaValue(true), LuaValue(std::int64_t{7}), LuaValue(2.5), LuaValue(std::string("x\0y", 3)), LuaValue()}, 5);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.values, (std::vector<LuaValue>{true, std::int64_t{7}, 2.5, std::string("x\0y", 3), std::monostate{}}));

  auto boom = host.Global("boom").Call();
  EXPECT_FALSE(boom.ok);
  EXPECT_FALSE(boom.stateGone);
  // Level 0 in the script's error call keeps Lua from adding a position, so the text can be
  // compared exactly.
  EXPECT_EQ(boom.error, "bad thing");
  EXPECT_FALSE(host.Global("missing"));
  EXPECT_FALSE(host.DoString("this is not lua"));
}

TEST(LuaHost, FunctionsOutliveTheStateAsGoneNeverAsDangling) {
  LuaFunction kept;
  {
    LuaHost host;
    ASSERT_TRUE(host.DoString("function f() return 'alive' end"));
    kept = host.Global("f");
    ASSERT_TRUE(kept.Alive());
    EXPECT_EQ(kept.Call().values.at(0), LuaValue(std::string("alive")));
    LuaFunction copy = kept;
    host.Destroy();
    EXPECT_FALSE(host.Alive());
    EXPECT_FALSE(copy.Alive());
    auto r = copy.Call();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.stateGone);
    std::vector<std::string> order;
    // Binders handed over after Destroy are not run, so order stays empty.
    host.CollectBindings({std::vector<LuaBinder>{Tagging(order, "late")}});
    EXPECT_TRUE(order.empty());
  }
  // The host object is gone too; the reference still answers "gone".
  EXPECT_TRUE(kept.Call().stateGone);
}

TEST(LuaHost, BinderMadeReferencesBelongToTheirHost) {
  LuaHost host;
  LuaFunction fromBinder;
  host.CollectBindings({std::vector<LuaBinder>{[&](lua_State* L) {
    luaL_dostring(L, "return function(a) return a * 2 end");
    fromBinder = LuaFunction::FromStack(L, -1);
    lua_pop(L, 1);
  }}});
  ASSERT_TRUE(fromBinder);
  EXPECT_EQ(fromBinder.Call({LuaValue(std::int64_t{21})}).values.at(0), LuaValue(std::int64_t{42}));
  // A state the host does not own gives no reference.
  lua_State* foreign = luaL_newstate();
  lua_pushnil(foreign);
  // The value on top is callable, so the refusal cannot be blamed on its type.
  lua_pushcfunction(foreign, [](lua_State*) { return 0; });
  EXPECT_FALSE(LuaFunction::FromStack(foreign, -1));
  lua_close(foreign);
}

}  // namespace
