#pragma once
// Test-only fixture of the dialog tests: a manual-clock player, a fresh
// persistent folder and preferences, a build record, the sample dialog
// templates served by a recording bundle manager (or withheld), and
// recording hooks for texts and ids.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/ResPathDefine.h"
#include "base/RuntimeData.h"
#include "bridge/GlobalBridge.h"
#include "platform/engine/Application.h"
#include "platform/engine/Console.h"
#include "platform/engine/Player.h"
#include "platform/engine/PlayerPrefs.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "ui/DialogSettings.h"
#include "ui/UIDialogs.h"
#include "testkit/TempFolder.h"

namespace dialogtest {

// Serves "<name>.prefab" from the sample templates in config/resources/Dialogs
// (or from overrides), built as detached template trees; records each request.
class TemplateBundle : public SorvaHot::IBundleManager {
 public:
  // Asset names as asked for, extension included, with a suffix for the overload used and for a
  // wrong type.
  std::vector<std::string> requests;
  // Bare names, without ".prefab", as are the keys of overrides.
  std::set<std::string> withheld;
  std::map<std::string, nlohmann::json> overrides;

  // A missing sample gives a null JSON value, which Build turns into "no asset"; malformed JSON
  // throws and so fails the test.
  static nlohmann::json Sample(const std::string& name) {
    auto bytes = Platform::Resources::LoadBytes("Dialogs/" + name);
    return bytes ? nlohmann::json::parse(*bytes) : nlohmann::json();
  }

  // Withheld wins over an override, and an override wins over the sample file.
  std::shared_ptr<Platform::Object> Build(const std::string& asset) {
    // "Foo.prefab" becomes "Foo"; a name without the extension is kept whole, since substr takes
    // npos as "to the end".
    std::string name = asset.substr(0, asset.rfind(".prefab"));
    if (withheld.count(name)) return nullptr;
    // The count check comes first because operator[] would insert an empty entry for an unknown
    // name.
    nlohmann::json j = overrides.count(name) ? overrides[name] : Sample(name);
    if (j.is_null()) return nullptr;
    std::string err;
    auto tree = Platform::TemplateLoader::Build(j, &err);
    // EXPECT rather than ASSERT, as ASSERT cannot be used in a function that returns a value; the
    // test is marked failed and the caller gets a null pointer.
    EXPECT_TRUE(tree) << err;
    return std::shared_ptr<Platform::GameObject>(std::move(tree));
  }
  std::shared_ptr<Platform::Object> GetAsset(const std::string& name, SorvaHot::AssetType type) override {
    // Logged before Build, so requests for withheld or missing templates are recorded too.
    requests.push_back(name + (type == typeid(Platform::GameObject) ? "" : " (wrong type)"));
    return Build(name);
  }
  std::shared_ptr<Platform::Object> GetAsset(const std::string& name, SorvaHot::AssetType type, bool doSmobe) override {
    // For example "Foo.prefab smobe" or "Foo.prefab no-smobe"; the two-argument overload logs
    // plain "Foo.prefab", so a test can tell which one was called.
    requests.push_back(name + (doSmobe ? " smobe" : " no-smobe") + (type == typeid(Platform::GameObject) ? "" : " (wrong type)"));
    return Build(name);
  }
  std::shared_ptr<Platform::AssetBundle> GetBundle(const std::string&, bool) override { return nullptr; }
  void UnloadBundle(const std::string&) override {}
  void UpdateAtlasCount(bool, const std::string&, Platform::Handle<Platform::GameObject>) override {}
  void UpdateAtlasCount(bool, const std::string&, const std::string&) override {}
};

struct DialogFixture : ::testing::Test {
  Platform::Player player;
  std::filesystem::path dir;
  // Shared with the bridge from SetUp until TearDown; the fixture keeps its own reference, so
  // tests can read requests at any point.
  std::shared_ptr<TemplateBundle> bundle = std::make_shared<TemplateBundle>();
  std::vector<std::string> hooks;  // what the recording hooks saw, in order
  std::string userId = "u-77";

  void SetUp() override {
    Platform::Console::SetEcho(false);
    dir = Testkit::MakeTempFolder("sorva-dialogs");
    // Reset goes before the path and version are set, so that it cannot undo them.
    Platform::Application::Reset();
    Platform::Application::SetPersistentDataPath(dir.string());
    Platform::Application::SetEngineVersion("2021.3.16f1");
    Platform::PlayerPrefs::Reload();
    Platform::Resources::SetFolder("config/resources");
    InstallRuntimeData(nlohmann::json::object());
    // Drops the values cached by an earlier test; the next lookup reads DialogSettings again from
    // the folder set above.
    SorvaHot::DialogSettings::Unload();
    SorvaHot::UIDialogs::RegisterComponents();
    SorvaHot::GlobalBridge::SetBundleManager(bundle);
    // The prefixes show which lookup a text came from: key "yes" reads "L:yes" here and "R:yes"
    // from the built-in texts.
    SorvaHot::GlobalBridge::SetGetString([](const std::string& k) { return "L:" + k; });
    SorvaHot::GlobalBridge::SetGetStringFromResource([](const std::string& k) { return "R:" + k; });
    // Reads the member at call time, so a test may change userId after SetUp.
    SorvaHot::GlobalBridge::SetGetUserId([this] { return userId; });
    SorvaHot::GlobalBridge::SetGetDeviceId([] { return std::string("dev-9"); });
  }
  void TearDown() override {
    SorvaHot::GlobalBridge::SetBundleManager(nullptr);
    // With an error code, a folder that cannot be removed does not throw out of the teardown.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Keys in extra replace the defaults one by one: {"_channel": "x"} changes the channel and
  // leaves the rest. A value that is not an object is ignored. A test may call this again after
  // SetUp.
  void InstallRuntimeData(nlohmann::json extra) {
    nlohmann::json rd = {{"_version", "1.2.3"}, {"_channel", "sorva_google"}, {"_customResSubFolder", "res"},
                         {"_aiHelperAppKey", "k"}, {"_aiHelperDomain", "d.invalid"}, {"_aiHelperAppID", "a"},
                         {"_deeplinkUrlScheme", "sorvatest"}};
    if (extra.is_object()) rd.update(extra);
    Platform::Resources::Install("RuntimeData", rd.dump());
    // Follows the install, so that a record read earlier does not outlive the new one.
    SorvaBuild::RuntimeData::Unload();
  }

  // Clicks the first button-bearing object named `name` below root.
  static bool ClickChild(Platform::GameObject* root, const std::string& path) {
    // A null root or an unknown path gives false, so an ASSERT_TRUE around the call also catches a
    // misspelt path.
    auto* go = root ? root->FindChild(path) : nullptr;
    return go && Platform::UIEvents::Click(go);
  }
  static std::string Text(const Platform::Handle<Platform::UILabel>& l) { return l ? l->text() : "<none>"; }
};

}  // namespace dialogtest
