/*
 * Runs a script against the exported registry in a real Lua state and checks both directions:
 * native calls that reach Lua functions, and Lua reads and writes that reach the native slots. One
 * test walks a single state through binding, use, a failing hook, clearing and destruction. The
 * steps build on each other, because the script's posted list and the installed hooks carry over
 * from one to the next.
 */
#include "bridge/GlobalBridgeLua.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include "bridge/GlobalBridge.h"
#include "platform/engine/Console.h"
#include "platform/lua/LuaHost.h"

using namespace SorvaHot;
using Platform::LuaHost;

namespace {

// What the game's scripts do once their code runs: install hooks and value
// storage through the exported registry.
constexpr const char* kScript = R"lua(
  posted = {}
  local arab = false
  local status = 3
  GlobalBridge.SetGetString(function(name) return "lua:" .. name end)
  GlobalBridge.SetGetUserId(function() return "10086" end)
  GlobalBridge.SetPostAppsFlyerData(function(n, v) posted[#posted + 1] = n .. "=" .. v end)
  GlobalBridge.SetSNC_VKLoginFinish(function(id) error("vk broke for " .. id, 0) end)
  GlobalBridge.ArabDisplay:SetData(function() return arab end, function(v) arab = v end)
  GlobalBridge.AttStatus.SetData(function() return status end, nil)
  GlobalBridge.UsePay2:SetData(nil, function(v) posted[#posted + 1] = "pay2=" .. tostring(v) end)
  function arabFromLua() return arab end
  function readBack()
    return GlobalBridge.Lua_ArabDisplay, GlobalBridge.BaseDefine_AttStatus, GlobalBridge.PaymentManager_UsePay2,
           GlobalBridge.LocalizationManager_GetString("k"), GlobalBridge.BaseDefine_GetDeviceId()
  end
)lua";

// The script can run only after CollectBindings, since it indexes the GlobalBridge table that the
// custom binder creates.
TEST(GlobalBridgeLua, AScriptInstallsHooksAndValueStorageThroughTheBinders) {
  std::vector<std::string> order;
  GlobalBridge::SetGetBindList_Engine([&] { return std::vector<Platform::LuaBinder>{[&](lua_State*) { order.push_back("engine"); }}; });
  GlobalBridge::SetGetBindList_Custom([&] {
    return std::vector<Platform::LuaBinder>{[&](lua_State* L) {
      order.push_back("custom");
      GlobalBridgeLua::Bind(L);
    }};
  });
  LuaHost host;
  // Installed last on purpose of the check below: the expected order is engine, dll, custom, so it
  // must come from CollectBindings and not from the order of installation.
  GlobalBridge::SetGetBindList_Dll([&] { return std::vector<Platform::LuaBinder>{[&](lua_State*) { order.push_back("dll"); }}; });
  GlobalBridgeLua::CollectBindings(host);
  EXPECT_EQ(order, (std::vector<std::string>{"engine", "dll", "custom"}));
  std::string err;
  ASSERT_TRUE(host.DoString(kScript, &err)) << err;

  EXPECT_EQ(GlobalBridge::LocalizationManager_GetString("title"), "lua:title");
  EXPECT_EQ(GlobalBridge::BaseDefine_GetUserId(), "10086");
  // Becomes posted[1], "af_login=1", which is checked from Lua further down.
  GlobalBridge::Tracker_PostAppsFlyerData("af_login", "1");
  EXPECT_FALSE(GlobalBridge::Lua_ArabDisplay());
  GlobalBridge::SetLua_ArabDisplay(true);  // reaches the Lua setter
  EXPECT_TRUE(GlobalBridge::Lua_ArabDisplay());
  // arabFromLua reads the script's local directly, so this proves that the write reached Lua's own
  // storage and not just the bridge's getter.
  EXPECT_EQ(host.Global("arabFromLua").Call().values.at(0), Platform::LuaValue(true));
  // The script's status is the integer 3, which converts to AUTHORIZED and differs from the
  // default RESTRICTED.
  EXPECT_EQ(GlobalBridge::BaseDefine_AttStatus(), AuthorizationTrackingStatus::AUTHORIZED);
  GlobalBridge::SetPaymentManager_UsePay2(false);  // setter only: the read keeps the default
  EXPECT_TRUE(GlobalBridge::PaymentManager_UsePay2());

  // Lua reads the properties and forwarders back.
  auto back = host.Global("readBack").Call({}, 5);
  ASSERT_TRUE(back.ok) << back.error;
  // In order: the stored true, status 3, the default of the slot without a getter, the GetString
  // hook's answer for "k", and empty text because no GetDeviceId hook was installed.
  EXPECT_EQ(back.values, (std::vector<Platform::LuaValue>{true, std::int64_t{3}, true, std::string("lua:k"), std::string()}));
  // Assignment and read both pass through the metatable here, so the false makes a round trip
  // through the script's setter and getter.
  ASSERT_TRUE(host.DoString("GlobalBridge.Lua_ArabDisplay = false; assert(GlobalBridge.Lua_ArabDisplay == false)", &err)) << err;
  ASSERT_TRUE(host.DoString("assert(posted[1] == 'af_login=1' and posted[2] == 'pay2=false')", &err)) << err;

  // A failing hook is one console error and the neutral result.
  Platform::Console::SetEcho(false);
  Platform::Console::StartCapture();
  GlobalBridge::SocialNetworkConnector_VKLoginFinish("42");
  EXPECT_TRUE(Platform::Console::Contains("vk broke for 42"));
  // Wrong argument types are Lua errors, not crashes.
  EXPECT_FALSE(host.DoString("GlobalBridge.SetGetString(5)"));
  // The type check raises before anything is installed, so the earlier hook still answers.
  EXPECT_EQ(GlobalBridge::LocalizationManager_GetString("title"), "lua:title");

  // Clearing from Lua empties the slot.
  ASSERT_TRUE(host.DoString("GlobalBridge.SetGetUserId(nil)"));
  EXPECT_EQ(GlobalBridge::BaseDefine_GetUserId(), "");

  // Once the state is gone every Lua-made hook and getter is neutral.
  host.Destroy();
  // A fresh capture starts after the destruction, so that the final emptiness check covers only
  // calls made on the dead state and not the earlier hook error.
  Platform::Console::StartCapture();
  EXPECT_EQ(GlobalBridge::LocalizationManager_GetString("title"), "");
  EXPECT_FALSE(GlobalBridge::Lua_ArabDisplay());
  // This is the telling read: the script's getter would have given AUTHORIZED, whereas false for
  // ArabDisplay is both its last written value and its default.
  EXPECT_EQ(GlobalBridge::BaseDefine_AttStatus(), AuthorizationTrackingStatus::RESTRICTED);
  GlobalBridge::SetLua_ArabDisplay(true);
  GlobalBridge::Tracker_PostAppsFlyerData("x", "y");
  // Even the dropped setter and procedure calls must log nothing, because CallLua reports only
  // errors raised in a living state.
  EXPECT_TRUE(Platform::Console::Captured().empty());
}

}  // namespace
