#pragma once
// Whole launches in a test: a manual-clock player, temporary persistent and
// package folders, releases made by the release tool, an SSO server and a
// content-delivery server on loopback, and the start scene with its driver.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/svxpack/MakeRelease.h"
#include "base/RuntimeData.h"
#include "bridge/BridgeSettings.h"
#include "hotupdate/DataCipher.h"
#include "hotupdate/HotupdateTestSupport.h"
#include "hotupdate/HybridDataCryptor.h"
#include "netprobe/ProbeTimer.h"
#include "netprobe/SSOTesterHttpWebRequest.h"
#include "platform/hotruntime/HotRuntime.h"
#include "platform/engine/Application.h"
#include "platform/engine/Player.h"
#include "platform/engine/PlayerPrefs.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/World.h"
#include "platform/engine/Template.h"
#include "platform/engine/ThreadPool.h"
#include "startup/HybridStart.h"
#include "startup/HybridStartSceneJson.h"
#include "platform/ui/UIButton.h"
#include "startup/HybridUISetup.h"
#include "startup/HybridUI_Button.h"
#include "startup/HybridUI_MessageBox.h"
#include "testkit/LoopbackServer.h"

namespace StartupTest {

namespace fs = std::filesystem;
using SorvaHotTest::Bytes;
using SorvaHotTest::TempDir;

inline constexpr const char* kKey = "bX1NxAhHrz3kx+v2hCG8j8sE6q89YjALheeXOaUs9N0=";
inline constexpr const char* kIv = "zL3R55qkSzqtzVFN+nZKrg==";
inline constexpr const char* kHybridID = "hid";
inline constexpr const char* kChannel = "ch1";
inline constexpr const char* kVersion = "1.2.3";

inline SorvaHybrid::DataCipherKeys TestKeys() { return *SorvaHybrid::DataCipherKeys::FromBase64(kKey, kIv); }

inline std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// One release made by the release tool; its folders stay until the test ends.
struct Release {
  std::string package;
  std::string cdn;
  SorvaBuild::ReleaseSummary summary;
};

inline std::string BoxText(SorvaHybrid::HybridUI_MessageBox* box) {
  return box && box->_message ? box->_message->text() : std::string();
}

inline std::vector<std::string> Captions(SorvaHybrid::HybridUI_MessageBox* box) {
  std::vector<std::string> out;
  for (auto* b : box->_buttonGrid->GetChildList())
    if (!b->IsDestroying()) out.push_back(b->GetComponent<SorvaHybrid::HybridUI_Button>()->_text->text());
  return out;
}

// Clicks the box's button with this caption; false when there is none.
inline bool Click(SorvaHybrid::HybridUI_MessageBox* box, const std::string& caption) {
  for (auto* b : box->_buttonGrid->GetChildList())
    if (!b->IsDestroying() && b->GetComponent<SorvaHybrid::HybridUI_Button>()->_text->text() == caption)
      return Platform::UIEvents::Click(b);
  return false;
}

// The start screen's open boxes, oldest first.
inline std::vector<SorvaHybrid::HybridUI_MessageBox*> OpenBoxes() {
  std::vector<SorvaHybrid::HybridUI_MessageBox*> out;
  for (auto* root : {Platform::GameObject::Find("UIRoot")}) {
    if (!root) continue;
    for (auto* box : root->GetComponentsInChildren<SorvaHybrid::HybridUI_MessageBox>())
      if (!box->IsDestroying() && box->gameObject()->activeInHierarchy() && !box->gameObject()->IsDestroying())
        out.push_back(box);
  }
  return out;
}

// The names of a request target's query fields, in the order sent.
inline std::vector<std::string> QueryNames(const std::string& target) {
  std::vector<std::string> out;
  const size_t q = target.find('?');
  if (q == std::string::npos) return out;
  std::string_view rest(target);
  rest.remove_prefix(q + 1);
  while (!rest.empty()) {
    const size_t amp = rest.find('&');
    std::string_view field = rest.substr(0, amp);
    out.emplace_back(field.substr(0, field.find('=')));
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return out;
}

class StartupFixture : public ::testing::Test {
 public:
  // Before the player, so the folder goes only after the player has
  // written its last files on the way out.
  TempDir tmp;
  Platform::Player player;
  std::string persistent = tmp / "persistent";
  std::string package = tmp / "package";
  Testkit::LoopbackServer sso;
  Testkit::LoopbackServer cdn;
  Platform::Handle<SorvaHybrid::HybridStart> start;
  double manualSeconds = 0;

  void SetUp() override {
    fs::create_directories(persistent);
    fs::create_directories(package);
    Platform::Application::Reset();
    Platform::Application::SetPersistentDataPath(persistent);
    Platform::Application::SetStreamingAssetsPath(package);
    Platform::Application::SetInternetReachability(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    Platform::PlayerPrefs::Reload();
    Platform::Resources::Install("BridgeSettings", R"({"_identityKey": "Tk4Identity0Key9"})");
    SorvaHot::BridgeSettings::Unload();
    SorvaHybrid::HybridDataCryptor::SetKeys(TestKeys());
    InstallRuntimeData({sso.Url("/sso/")});
    sso.Route("/sso/ssoGetIP", {200, R"({"succ":true,"ip":"127.0.0.1"})", "application/json"});
    sso.Route("/sso/ssoCBundleError", {200, "{}", "application/json"});
    ReplyRoots({cdn.Url("/cdn")});
  }

  void InstallRuntimeData(const std::vector<std::string>& ssoUrls) {
    nlohmann::json j = {{"_hybridID", kHybridID}, {"_channel", kChannel},   {"_version", kVersion},
                        {"_serverSSOUrls", ssoUrls}, {"_aiHelperAppKey", "k"}, {"_aiHelperDomain", "d"},
                        {"_aiHelperAppID", "a"}};
    Platform::Resources::Install("RuntimeData", j.dump());
    SorvaBuild::RuntimeData::Unload();
  }

  // The query's reply: success with these content-delivery bases.
  void ReplyRoots(const std::vector<std::string>& bases) {
    nlohmann::json j = {{"succ", true}, {"err", 0}, {"bd_url_list", bases}, {"dma", false}};
    sso.Route("/sso/ssoGetCBundleUrl", {200, j.dump(), "application/json"});
  }

  // A release of `metas` and `modules` (bytes), patched from `previous`.
  Release MakeRelease(int version, const std::vector<Bytes>& metas, const std::vector<Bytes>& modules,
                      const std::vector<const Release*>& previous = {}) {
    Release r;
    const std::string dir = tmp / ("release" + std::to_string(version) + "_" + std::to_string(counter_++));
    fs::create_directories(dir);
    SorvaBuild::ReleaseInputs in;
    in.hybridID = kHybridID;
    in.version = version;
    for (size_t i = 0; i < metas.size(); ++i) {
      in.metaImages.push_back(dir + "/meta" + std::to_string(i));
      SorvaHotTest::WriteFile(in.metaImages.back(), metas[i]);
    }
    for (size_t i = 0; i < modules.size(); ++i) {
      in.codeModules.push_back(dir + "/module" + std::to_string(i));
      SorvaHotTest::WriteFile(in.codeModules.back(), modules[i]);
    }
    in.bundleFiles.push_back(dir + "/InitialScene.json");
    // The initial scene holds a component of the downloaded code module.
    std::ofstream(in.bundleFiles.back())
        << R"({"name":"InitialScene","objects":[{"name":"Game","components":[{"type":"Alpha.Counter"}]}]})";
    r.package = in.packageDir = dir + "/package";
    r.cdn = in.cdnDir = dir + "/cdn";
    std::vector<std::string> prev;
    for (auto* p : previous) prev.push_back(p->cdn);
    auto outcome = SorvaBuild::MakeRelease(in, prev, TestKeys());
    EXPECT_TRUE(outcome.success) << outcome.error;
    r.summary = outcome.release;
    return r;
  }

  // The application package holds this release.
  void Package(const Release& r) {
    fs::copy(r.package, package, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  // The content-delivery server serves this release's tree under /cdn.
  void Serve(const Release& r, const std::string& prefix = "/cdn") {
    for (auto& e : fs::recursive_directory_iterator(r.cdn)) {
      if (!e.is_regular_file()) continue;
      const std::string rel = fs::relative(e.path(), r.cdn).generic_string();
      cdn.Route(prefix + "/" + rel, {200, Text(SorvaHotTest::ReadFile(e.path().string()))});
    }
  }
  // The local copy is this release (as an earlier launch left it).
  void Local(const Release& r) {
    fs::copy_file(r.package + "/__svxm", LocalManifestPath(), fs::copy_options::overwrite_existing);
    fs::copy_file(r.package + "/__svxh", LocalDataPath(), fs::copy_options::overwrite_existing);
  }
  std::string LocalManifestPath() const { return persistent + "/" + kHybridID + "_cli"; }
  std::string LocalDataPath() const { return persistent + "/" + kHybridID + "_cld"; }

  // The start scene: the driver with its box template, UI root, bar and
  // base camera.
  void Boot() {
    Platform::Resources::SetFolder("config/resources");
    SorvaHybrid::HybridUISetup::Install();
    bool boxFound = false;
    const nlohmann::json scene = SorvaHybrid::HybridStartSceneJson(&boxFound);
    ASSERT_TRUE(boxFound) << "config/resources/UI/StartMessageBox.json";
    std::string error;
    auto root = Platform::TemplateLoader::Instantiate(scene, nullptr, &error);
    ASSERT_TRUE(root) << error;
    auto* obj = root->FindChild("HybridStart");
    ASSERT_TRUE(obj);
    start = obj->GetComponent<SorvaHybrid::HybridStart>();
  }

  // Frames of dt manual seconds until `done` holds; pool work settles and a
  // short real pause lets loopback I/O land before each frame. False after
  // `maxManual` manual seconds or 60 s of wall time.
  bool Run(const std::function<bool()>& done, double maxManual = 600, double dt = 0.05) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const double until = manualSeconds + maxManual;
    while (!done()) {
      if (manualSeconds > until || std::chrono::steady_clock::now() > limit) return false;
      Platform::ThreadPool::WaitIdle();
      player.Step(dt);
      manualSeconds += dt;
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return true;
  }

  // What the screen and the servers saw, for failure messages.
  std::string Describe() const {
    std::string out = "progress:";
    for (float v : Progress()) out += " " + std::to_string(v);
    for (auto* box : OpenBoxes()) out += "\nbox: " + BoxText(box);
    for (auto& p : Paths(sso)) out += "\nsso " + p;
    for (auto& p : Paths(cdn)) out += "\ncdn " + p;
    return out;
  }

  // The scene changer has switched to the initial scene and gone.
  static bool InInitialScene() {
    auto* scene = Platform::SceneManager::GetActiveScene();
    return scene && scene->name() == "InitialScene" && !Platform::GameObject::Find("HybridSceneChanger");
  }
  // The module's component in the initial scene has run its frames.
  static bool GameCodeRuns() {
    auto* scene = Platform::SceneManager::GetActiveScene();
    if (!scene || scene->name() != "InitialScene") return false;
    for (const auto& root : scene->roots())
      if (root->name().rfind("counted:", 0) == 0) return true;
    return false;
  }

  std::vector<float> Progress() const { return start ? start->ProgressHistory() : std::vector<float>(); }

  std::vector<std::string> Paths(const Testkit::LoopbackServer& s) const {
    std::vector<std::string> out;
    for (auto& r : s.Requests()) out.push_back(r.path);
    return out;
  }

 private:
  int counter_ = 0;
};

// A metadata image and a code module (one of the runtime's test modules).
inline Bytes Meta(const std::string& name) {
  const std::string image = Platform::HotRuntime::MakeMetadataImage(name, "payload of " + name);
  return Bytes(image.begin(), image.end());
}
inline Bytes Module(const char* file) { return SorvaHotTest::ReadFile(file); }
inline const char* kAlpha = SORVA_TESTMODULE_ALPHA;
inline const char* kBeta = SORVA_TESTMODULE_BETA;

// Releases 1 (alpha) and 2 (alpha and beta), with or without a patch.
struct LaunchBase : StartupFixture {
  Release v1, v2;
  std::vector<std::string> cdnPaths() const { return Paths(cdn); }
  void SetUp() override {
    StartupFixture::SetUp();
    SorvaHot::SSOTester::ProbeTimer::Install(std::make_shared<SorvaHot::SSOTester::ManualProbeTimer>());
    v1 = MakeRelease(1, {Meta("mscorlib")}, {Module(kAlpha)});
  }
  // Launches release 1 with this answer to the query, up to the first box.
  void LaunchUntilBox(Testkit::LoopbackRoute reply) {
    Package(v1);
    Serve(v1);
    sso.Route("/sso/ssoGetCBundleUrl", std::move(reply));
    Boot();
    ASSERT_TRUE(Run([] { return !OpenBoxes().empty(); })) << Describe();
  }
  void PatchRelease() { v2 = MakeRelease(2, {Meta("mscorlib"), Meta("System")}, {Module(kAlpha), Module(kBeta)}, {&v1}); }
  void FullRelease() { v2 = MakeRelease(2, {Meta("mscorlib"), Meta("System")}, {Module(kAlpha), Module(kBeta)}); }
  void ExpectLocal(const Release& r) {
    EXPECT_EQ(SorvaHotTest::ReadFile(LocalManifestPath()), SorvaHotTest::ReadFile(r.package + "/__svxm"));
    EXPECT_EQ(SorvaHotTest::ReadFile(LocalDataPath()), SorvaHotTest::ReadFile(r.package + "/__svxh"));
  }
};

}  // namespace StartupTest
