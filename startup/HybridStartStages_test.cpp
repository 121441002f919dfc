// The driver's pieces one by one: the query text, the roots, the reply
// record, cameras, the hook, the network wait, the server-closed stop, the
// account lookup and the mended cases of the local check and code loading.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/MD5Helper.h"
#include "bridge/BaseDefine_Split.h"
#include "bridge/DMABridge.h"
#include "bridge/GlobalBridge.h"
#include "bridge/HybridDuplicate.h"
#include "hotupdate/BinarySerializer.h"
#include "netprobe/HybridNetTestUtility.h"
#include "platform/engine/Console.h"
#include "platform/engine/FileUtil.h"
#include "startup/HybridSceneChanger.h"
#include "startup/HybridStart.h"
#include "startup/HybridStartTestSupport.h"
#include "startup/Multilanguage.h"

namespace StartupTest {
namespace {

using SorvaHybrid::HybridStart;
using SorvaHybrid::Multilanguage;

// A driver whose start-up routine is stopped at once, so the test runs its
// pieces alone.
struct Driver : LaunchBase {
  HybridStart* Make() {
    Platform::Application::SetInternetReachability(Platform::NetworkReachability::NotReachable);
    Boot();
    player.Step(0.01);
    start->StopAllCoroutines();
    Platform::Application::SetInternetReachability(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    return start.Get();
  }
};

TEST_F(Driver, QueryTextKeepsItsOrderAndEncodesValues) {
  ASSERT_TRUE(SorvaHybrid::HybridDuplicate::SaveAuthKey("k&y=1#", "u 1"));
  auto device = SorvaHybrid::HybridDuplicate::GetDeviceId();
  ASSERT_TRUE(device);
  auto* d = Make();
  EXPECT_EQ(d->UrlParam(), "ssoGetCBundleUrl?ch=ch1&v=1.2.3&au_k=k%26y%3D1%23&dev_id=" + device.value + "&uid=u%201");
  // Built once per component.
  SorvaHybrid::HybridDuplicate::SaveAuthKey("other", "u2");
  EXPECT_NE(d->UrlParam().find("au_k=k%26y%3D1%23&"), std::string::npos);
}

TEST_F(Driver, RemoteDataRoots) {
  auto* d = Make();
  std::vector<std::string> none;
  d->SetRemoteDataRoots(none);
  EXPECT_EQ(d->RdrCount(), 0);
  EXPECT_EQ(d->RdrDesc(), "__EMPTY__");
  std::vector<std::string> urls{"http://a//", "http://b/\\/", "http://c"};
  d->SetRemoteDataRoots(urls);
  EXPECT_EQ(urls, (std::vector<std::string>{"http://a/android", "http://b/android", "http://c/android"}));
  EXPECT_EQ(d->RdrCount(), 3);
  EXPECT_EQ(d->RdrDesc(), "http://a/android,http://b/android,http://c/android");
  EXPECT_EQ(d->CurrentRemoteDataRootIndex(), -1);
  EXPECT_EQ(d->CurrentRemoteDataRoot(), "");
  d->SetRemoteDataRoots(none);  // an empty array keeps the roots
  EXPECT_EQ(d->RdrCount(), 3);
  // Only http(s) roots are kept; a list of none of them keeps the roots too.
  std::vector<std::string> mixed{"file:///data/", "HTTPS://d/", "ftp://e", "http:/f", "http://", "javascript:x",
                                 "Http://g"};
  d->SetRemoteDataRoots(mixed);
  EXPECT_EQ(mixed, (std::vector<std::string>{"HTTPS://d/android", "Http://g/android"}));
  EXPECT_EQ(d->RdrDesc(), "HTTPS://d/android,Http://g/android");
  std::vector<std::string> files{"file:///etc/"};
  d->SetRemoteDataRoots(files);
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(d->RdrCount(), 2);
  // The root is judged once its trailing slashes are cut: nothing may be
  // left of it but the scheme.
  std::vector<std::string> bare{"http:///", "https://\\/", "HTTP://\\", "http://h/", "https://i\\", "http://j///k//"};
  d->SetRemoteDataRoots(bare);
  EXPECT_EQ(bare, (std::vector<std::string>{"http://h/android", "https://i/android", "http://j///k/android"}));
  EXPECT_EQ(d->RdrCount(), 3);
}

TEST(RespondObject, MapsMembersByNameAndKeepsDefaults) {
  auto r = HybridStart::RespondObject::Parse(
      R"({"succ":true,"err":"214","action":3,"bd_url_list":["",null,"http://x//"],"vn_it":2,"l_bg":5,)"
      R"("au_k":"key","huid":7,"extra":1})");
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->succ);
  EXPECT_EQ(r->err, 0);  // a text where a number belongs keeps the default
  EXPECT_EQ(r->action, 3);
  ASSERT_TRUE(r->bd_url_list);
  EXPECT_EQ(*r->bd_url_list, (std::vector<std::optional<std::string>>{"", std::nullopt, "http://x//"}));
  EXPECT_EQ(r->vn_it, 2);
  EXPECT_EQ(r->l_bg, 5);
  EXPECT_EQ(r->au_k, "key");
  EXPECT_FALSE(r->huid);
  EXPECT_FALSE(HybridStart::RespondObject::Parse("[1]"));
  EXPECT_FALSE(HybridStart::RespondObject::Parse("not json"));
}

TEST(RespondObject, NumbersOutsideTheFieldKeepTheDefault) {
  struct Row {
    const char* err;
    int expected;
  } rows[] = {
      {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}, {"214", 214},
      {"2147483648", 0},          {"-2147483649", 0},         {"18446744073709551615", 0},
      {"4294967295", 0},          {"1.5", 0},
  };
  for (const auto& row : rows) {
    auto r = HybridStart::RespondObject::Parse(std::string(R"({"succ":true,"err":)") + row.err + "}");
    ASSERT_TRUE(r) << row.err;
    EXPECT_EQ(r->err, row.expected) << row.err;
  }
}

TEST_F(Driver, OverlayCamerasByDepthOnTheLiveStack) {
  auto* d = Make();
  auto camera = [](float depth) {
    auto* c = Platform::GameObject::Create("cam")->AddComponent<Platform::Camera>();
    c->SetDepth(depth);
    return Platform::Handle<Platform::Camera>(c);
  };
  auto c1 = camera(1), c3 = camera(3), c2 = camera(2), c2b = camera(2);
  auto stack = d->CurrentCamStack();
  ASSERT_TRUE(stack);
  d->AddOverLayCamera(c1);
  d->AddOverLayCamera(c3);
  d->AddOverLayCamera(c2);
  EXPECT_EQ(stack->cameras(), (Platform::CameraStack::Entries{c1, c2, c3}));
  d->AddOverLayCamera(c2b);
  EXPECT_EQ(stack->cameras(), (Platform::CameraStack::Entries{c1, c2, c2b, c3}));
  d->AddOverLayCamera(c3);
  EXPECT_EQ(stack->cameras(), (Platform::CameraStack::Entries{c1, c2, c2b, c3}));
  // Through the hook registry, until the start scene is gone.
  EXPECT_EQ(SorvaHot::GlobalBridge::CameraManager_CurrentCamStack(), stack);
  Platform::Object::Destroy(start->gameObject());
  player.Step(0.01);
  EXPECT_FALSE(SorvaHot::GlobalBridge::CameraManager_CurrentCamStack());
}

TEST_F(Driver, HookPublishedWhileEnabled) {
  auto* d = Make();
  EXPECT_TRUE(HybridStart::HybridChoose());
  d->SetEnabled(false);
  EXPECT_FALSE(HybridStart::HybridChoose());
  d->SetEnabled(true);
  ASSERT_TRUE(HybridStart::HybridChoose());
  // Through the hook: one box, answered once by TryAgain.
  int answers = 0;
  bool last = true;
  HybridStart::HybridChoose()("u", "[HT-012] save m failed", [&](bool finish) {
    ++answers;
    last = finish;
  });
  ASSERT_EQ(OpenBoxes().size(), 1u);
  auto* box = OpenBoxes()[0];
  for (int i = 0; i < 3; ++i) Click(box, Multilanguage::GetString("ContactOfficial"));
  EXPECT_EQ(answers, 0);
  Click(box, Multilanguage::GetString("TryAgain"));
  Click(box, Multilanguage::GetString("TryAgain"));  // same frame, box not gone yet
  EXPECT_EQ(answers, 1);
  EXPECT_FALSE(last);
  player.Step(0.01);
  EXPECT_TRUE(OpenBoxes().empty());
}

TEST_F(LaunchBase, SecondStartAfterLoadingGoesStraightToTheSceneSwitch) {
  // As an earlier launch of this process left it: the code loaded.
  Package(v1);
  ASSERT_TRUE(Platform::HotRuntime::LoadModule(std::span<const uint8_t>(Module(kAlpha))));
  HybridStart::_loadFinished = true;
  Boot();
  player.Step(0.01);
  EXPECT_TRUE(start->ProgressHistory().empty());
  ASSERT_TRUE(Run(InInitialScene)) << Describe();
  EXPECT_TRUE(sso.Requests().empty());
  EXPECT_TRUE(cdn.Requests().empty());
}

TEST_F(Driver, AccountLookupEncodesTheCodeAndStoresWhatComesBack) {
  sso.Route("/sso/ssoFindHarmonyAccount", {200, R"({"succ":false,"err":9,"au_k":"fresh","huid":"H1"})"});
  auto* d = Make();
  SorvaHot::SSOTester::SSOTesterHttpWebRequest::Init(SorvaBuild::RuntimeData::ServerSSOUrls());
  bool done = false;
  auto run = [](HybridStart* s, bool& flag) -> Platform::Routine {
    co_await s->FindHarmonyAccountSSO("a b&c");
    flag = true;
  };
  d->StartCoroutine(run(d, done));
  ASSERT_TRUE(Run([&] { return done; })) << Describe();
  auto requests = sso.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().target, "/sso/ssoFindHarmonyAccount?au_code=a%20b%26c");
  EXPECT_EQ(SorvaHybrid::HybridDuplicate::GetAuthKey().value, "fresh");
  EXPECT_EQ(SorvaHot::BaseDefine_Split::HarmonyUnionID(), "H1");
}

TEST_F(Driver, AccountLookupFailureShowsItsCode) {
  sso.Route("/sso/ssoFindHarmonyAccount", {500, "no"});
  auto* d = Make();
  SorvaHot::SSOTester::SSOTesterHttpWebRequest::Init(SorvaBuild::RuntimeData::ServerSSOUrls());
  d->StartCoroutine(d->FindHarmonyAccountSSO("code"));
  ASSERT_TRUE(Run([] { return !OpenBoxes().empty(); })) << Describe();
  EXPECT_EQ(BoxText(OpenBoxes()[0]),
            "[HT-016] find harmony account sso failed\n" + Multilanguage::GetString("ClientError"));
}

TEST_F(LaunchBase, NoNetworkForAWhileThenBack) {
  Package(v1);
  Serve(v1);
  Platform::Application::SetInternetReachability(Platform::NetworkReachability::NotReachable);
  Boot();
  player.Step(0.01);  // Start
  for (int i = 0; i < 15; ++i) player.Step(0.2);
  EXPECT_TRUE(OpenBoxes().empty()) << "15 polls, 3 s";
  player.Step(0.2);
  ASSERT_EQ(OpenBoxes().size(), 1u) << "16th poll, 3.2 s";
  auto* box = OpenBoxes()[0];
  EXPECT_EQ(BoxText(box), Multilanguage::GetString("connect_not_reachable"));
  EXPECT_EQ(Captions(box), (std::vector<std::string>{Multilanguage::GetString("TryAgain")}));
  Click(box, Multilanguage::GetString("TryAgain"));
  player.Step(0.01);
  EXPECT_TRUE(OpenBoxes().empty());
  for (int i = 0; i < 25; ++i) player.Step(0.2);
  EXPECT_TRUE(OpenBoxes().empty()) << "25 more polls";
  player.Step(0.2);
  EXPECT_EQ(OpenBoxes().size(), 1u) << "26 polls, 5.2 s";
  EXPECT_TRUE(Progress().empty());
  EXPECT_TRUE(sso.Requests().empty());
  // The network comes back: the box closes by itself and the launch goes on.
  Platform::Application::SetInternetReachability(Platform::NetworkReachability::ReachableViaCarrierDataNetwork);
  player.Step(0.2);
  player.Step(0.01);
  EXPECT_TRUE(OpenBoxes().empty());
  EXPECT_EQ(Progress(), (std::vector<float>{0.02f}));
  ASSERT_TRUE(Run([] { return HybridStart::_loadFinished; })) << Describe();
}

TEST_F(LaunchBase, ServerClosedStopsAtItsBox) {
  LaunchUntilBox({200, R"({"succ":false,"err":214,"action":3,"err_t":7,"dma":true})"});
  auto* box = OpenBoxes()[0];
  EXPECT_EQ(BoxText(box), "sso 214:3,7\n" + Multilanguage::GetString("server_closed"));
  EXPECT_EQ(Captions(box), (std::vector<std::string>{Multilanguage::GetString("ContactOfficial"),
                                                       Multilanguage::GetString("leave_game")}));
  EXPECT_TRUE(SorvaHot::DMABridge::IsGdprUser());
  // Nothing further: no local check, no download, however long it waits.
  Run([] { return false; }, 30);
  EXPECT_EQ(Progress(), (std::vector<float>{0.02f, 0.05f}));
  EXPECT_TRUE(cdn.Requests().empty());
  EXPECT_FALSE(fs::exists(LocalManifestPath()));

  Click(box, Multilanguage::GetString("leave_game"));
  ASSERT_EQ(OpenBoxes().size(), 2u);
  auto* ask = OpenBoxes()[1];
  EXPECT_EQ(BoxText(ask), Multilanguage::GetString("ask_leave_game"));
  Click(ask, Multilanguage::GetString("no"));
  player.Step(0.01);
  ASSERT_EQ(OpenBoxes().size(), 1u);
  EXPECT_FALSE(Platform::Application::QuitRequested());
  Click(OpenBoxes()[0], Multilanguage::GetString("leave_game"));
  Click(OpenBoxes()[1], Multilanguage::GetString("yes"));
  EXPECT_TRUE(Platform::Application::QuitRequested());
}

TEST_F(LaunchBase, ClientFlagsAndTheRawBaseList) {
  Package(v1);
  Serve(v1);
  nlohmann::json reply = {{"succ", true},    {"is_enc", true}, {"vn_it", 4},
                          {"l_bg", 2},       {"dma", false},
                          {"bd_url_list", {"", cdn.Url("/cdn") + "//"}}};
  sso.Route("/sso/ssoGetCBundleUrl", {200, reply.dump()});
  Boot();
  ASSERT_TRUE(Run([] { return HybridStart::_loadFinished; })) << Describe();
  EXPECT_EQ(Platform::PlayerPrefs::GetInt("svx_gslenc", -1), 1);
  EXPECT_EQ(Platform::PlayerPrefs::GetInt("svx_vnidentifytype", -1), 4);
  EXPECT_EQ(Platform::PlayerPrefs::GetInt("svx_loadingbg", -1), 2);
  EXPECT_EQ(SorvaHybrid::HybridNetTestUtility::HybridCDNUrls(),
            (std::vector<std::string>{"", cdn.Url("/cdn") + "//"}));
  EXPECT_EQ(start->RdrCount(), 1);
  EXPECT_EQ(start->RdrDesc(), cdn.Url("/cdn") + "/android");
}

TEST_F(LaunchBase, AuthKeyStaysOutOfTheConsole) {
  ASSERT_TRUE(SorvaHybrid::HybridDuplicate::SaveAuthKey("SECRETKEY123", "u1"));
  Platform::Console::StartCapture();
  LaunchUntilBox({500, "no"});
  EXPECT_FALSE(Platform::Console::Contains("SECRETKEY123"));
  Platform::Console::StopCapture();
  bool sent = false;
  for (auto& r : sso.Requests()) sent |= r.target.find("au_k=SECRETKEY123") != std::string::npos;
  EXPECT_TRUE(sent);
}

// Local copies a launch must repair on its own, without a box.
struct Repair {
  const char* name;
  std::function<void(LaunchBase&)> damage;
};
struct Repairs : LaunchBase, ::testing::WithParamInterface<Repair> {};
void PrintTo(const Repair& r, std::ostream* os) { *os << r.name; }

const Repair kRepairs[] = {
    {"EmptyManifest", [](LaunchBase& l) { SorvaHotTest::WriteFile(l.LocalManifestPath(), {}); }},
    {"TornManifest",
     [](LaunchBase& l) {
       auto m = SorvaHotTest::ReadFile(l.LocalManifestPath());
       m.resize(m.size() / 2);
       SorvaHotTest::WriteFile(l.LocalManifestPath(), m);
     }},
    {"ManifestOfOtherBytes", [](LaunchBase& l) { SorvaHotTest::WriteFile(l.LocalManifestPath(), Bytes(64, 9)); }},
    {"ManifestIsNotAManifest",
     [](LaunchBase& l) {
       SorvaHotTest::WriteFile(l.LocalManifestPath(),
                               SorvaHybrid::DataCipher::Transform(true, Bytes(40, 'n'), TestKeys()).result);
     }},
    // Killed between the two renames of an update: new blob, old manifest.
    {"NewBlobUnderOldManifest",
     [](LaunchBase& l) {
       fs::copy_file(l.v2.package + "/__svxh", l.LocalDataPath(), fs::copy_options::overwrite_existing);
     }},
    // Killed between the two writes of an update: new manifest, old blob.
    {"NewManifestOverOldBlob",
     [](LaunchBase& l) {
       fs::copy_file(l.v2.package + "/__svxm", l.LocalManifestPath(), fs::copy_options::overwrite_existing);
     }},
};

TEST_P(Repairs, NextLaunchRepairsTheLocalCopy) {
  PatchRelease();
  Package(v1);
  Local(v1);
  Serve(v2);
  GetParam().damage(*this);
  Boot();
  ASSERT_TRUE(Run([] { return HybridStart::_loadFinished || !OpenBoxes().empty(); })) << Describe();
  EXPECT_TRUE(HybridStart::_loadFinished) << Describe();
  EXPECT_EQ(SorvaHotTest::ReadFile(LocalManifestPath()), SorvaHotTest::ReadFile(v2.package + "/__svxm"));
  EXPECT_EQ(SorvaHotTest::ReadFile(LocalDataPath()), SorvaHotTest::ReadFile(v2.package + "/__svxh"));
  EXPECT_FALSE(fs::exists(LocalDataPath() + "@temp@"));
  EXPECT_FALSE(fs::exists(LocalManifestPath() + "@temp@"));
}

INSTANTIATE_TEST_SUITE_P(LocalCopies, Repairs, ::testing::ValuesIn(kRepairs),
                         [](const ::testing::TestParamInfo<Repair>& info) { return std::string(info.param.name); });

// What killed writers and movers left beside the data files goes when an
// up-to-date launch checks its local copy, though nothing is written: the
// writers' temporaries that nobody holds (whatever process has the pid in
// their names now) and the movers' unmoved copies. A temporary a writer
// still holds, and names that are not the data files' temporaries, stay.
TEST_F(LaunchBase, LocalCheckRemovesWhatKilledWritersLeft) {
  Package(v1);
  Local(v1);
  Serve(v1);
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  const std::string m = LocalManifestPath(), d = LocalDataPath();
  const std::string self = std::to_string(::getpid());
  const std::vector<std::string> left = {d + ".tmp." + std::to_string(dead) + ".0", d + ".tmp." + self + ".9",
                                         m + ".tmp.1", m + "@temp@.tmp." + std::to_string(dead) + ".0",
                                         d + "@temp@", m + "@temp@"};
  const std::vector<std::string> others = {d + ".tmp.x", persistent + "/other.tmp." + self + ".0", d + "@temp"};
  for (const auto& f : left) SorvaHotTest::WriteFile(f, Bytes(f.size() % 2 ? 3u << 20 : 100, 7));
  for (const auto& f : others) SorvaHotTest::WriteFile(f, Bytes(10, 1));
  auto held = Platform::FileUtil::LockedTemporary::Create(d);
  ASSERT_TRUE(held.Valid());
  Boot();
  ASSERT_TRUE(Run([] { return HybridStart::_loadFinished || !OpenBoxes().empty(); })) << Describe();
  EXPECT_TRUE(HybridStart::_loadFinished) << Describe();
  ExpectLocal(v1);
  for (const auto& f : left) EXPECT_FALSE(fs::exists(f)) << f;
  for (const auto& f : others) EXPECT_TRUE(fs::exists(f)) << f;
  EXPECT_TRUE(fs::exists(held.Path()));
  held.Discard();
}

// Local files made by hand: a manifest whose items the test chooses over a
// plain blob of one metadata image and one code module, served as the
// current version so no update runs.
struct HybridStartItems {
  bool meta = true;     // the manifest has a metadata array
  int moduleShift = 0;  // the code module's range moved by this many bytes
};

struct HandMade : LaunchBase {
  void Install(HybridStartItems items) {
    const Bytes meta = Meta("mscorlib"), module = Module(kAlpha);
    Bytes plain = meta;
    plain.insert(plain.end(), module.begin(), module.end());
    const Bytes stored = SorvaHybrid::DataCipher::Transform(true, plain, TestKeys()).result;
    SorvaHybrid::HybridManifest::Items metaItems, dataItems;
    const int32_t m = static_cast<int32_t>(meta.size()), c = static_cast<int32_t>(module.size());
    if (items.meta) metaItems.emplace(std::vector<std::optional<SorvaHybrid::HybridManifestItem>>{
        SorvaHybrid::HybridManifestItem(0, m)});
    dataItems.emplace(std::vector<std::optional<SorvaHybrid::HybridManifestItem>>{
        SorvaHybrid::HybridManifestItem(m + items.moduleShift, c)});
    SorvaHybrid::HybridManifest manifest(static_cast<int32_t>(plain.size()), SorvaHot::MD5Helper::Bytes2MD5(plain),
                                         static_cast<int32_t>(stored.size()), SorvaHot::MD5Helper::Bytes2MD5(stored), 1,
                                         metaItems, dataItems);
    auto bytes = ChangeList::BinarySerializer::ConvertToBytes(manifest);
    ASSERT_TRUE(bytes);
    const Bytes storedManifest = SorvaHybrid::DataCipher::Transform(true, *bytes, TestKeys()).result;
    SorvaHotTest::WriteFile(LocalManifestPath(), storedManifest);
    SorvaHotTest::WriteFile(LocalDataPath(), stored);
    Package(v1);
    cdn.Route(M(), {200, Text(storedManifest)});
  }
  static std::string M() { return "/cdn/android/hid/m"; }
};

TEST_F(HandMade, MissingMetadataArrayCountsAsEmpty) {
  Install({.meta = false});
  Boot();
  ASSERT_TRUE(Run([] { return HybridStart::_loadFinished || !OpenBoxes().empty(); })) << Describe();
  EXPECT_TRUE(HybridStart::_loadFinished);
  EXPECT_TRUE(Platform::HotRuntime::FindModule("Hot.Alpha"));
  EXPECT_FALSE(Platform::HotRuntime::HasMetadata("mscorlib"));
}

TEST_F(HandMade, ItemOutsideTheBlobShowsTheCheckFailure) {
  Install({.meta = true, .moduleShift = 1});
  Boot();
  ASSERT_TRUE(Run([] { return !OpenBoxes().empty(); })) << Describe();
  EXPECT_EQ(BoxText(OpenBoxes()[0]), "[HT-015] check part1 failed\n" + Multilanguage::GetString("ClientError"));
  EXPECT_FALSE(Platform::HotRuntime::FindModule("Hot.Alpha"));
  EXPECT_FALSE(HybridStart::_loadFinished);
  // Mended on disk, TryAgain reads both files again and loads.
  Install({.meta = true});
  Click(OpenBoxes()[0], Multilanguage::GetString("TryAgain"));
  ASSERT_TRUE(Run([] { return HybridStart::_loadFinished; })) << Describe();
  EXPECT_TRUE(Platform::HotRuntime::FindModule("Hot.Alpha"));
}

// A release whose manifest names a good blob but is itself one that code
// loading would refuse is refused by the update, before anything is stored:
// the remote manifest's check (HT-005) for what the manifest alone shows,
// the full download's check (HT-011) for a plain length that the blob does
// not have. The manifest is the served one, remade with one change.
using SorvaHybrid::HybridManifest;
using SorvaHybrid::HybridManifestItem;
struct Remade {
  const char* name;
  bool fromLocal;  // remade from the local version's manifest (no update due)
  std::function<HybridManifest(const HybridManifest&)> change;
  const char* code;  // "" when the launch loads
};
void PrintTo(const Remade& r, std::ostream* os) { *os << r.name; }
struct HostileManifest : LaunchBase, ::testing::WithParamInterface<Remade> {};

HybridManifest With(const HybridManifest& m, std::optional<std::string> hashIn, int32_t lengthIn,
                    HybridManifest::Items meta, HybridManifest::Items data) {
  return HybridManifest(lengthIn, std::move(hashIn), m.LengthOut(), m.HashOut(), m.Version(), std::move(meta),
                        std::move(data));
}
HybridManifest::Items Changed(HybridManifest::Items items, const std::function<void(std::vector<std::optional<HybridManifestItem>>&)>& f) {
  f(*items);
  return items;
}

const Remade kRemade[] = {
    {"AsServed", false, [](const HybridManifest& m) { return m; }, ""},
    {"EmptyHashIn", false,
     [](const HybridManifest& m) { return With(m, "", m.LengthIn(), m.MetaItems(), m.DataItems()); },
     "[HT-005] check part2 m failed"},
    {"NoHashIn", false,
     [](const HybridManifest& m) { return With(m, std::nullopt, m.LengthIn(), m.MetaItems(), m.DataItems()); },
     "[HT-005] check part2 m failed"},
    {"ItemPastTheBlob", false,
     [](const HybridManifest& m) {
       return With(m, m.HashIn(), m.LengthIn(), m.MetaItems(), Changed(m.DataItems(), [](auto& v) {
                     v.back() = HybridManifestItem(v.back()->Start(), v.back()->Length() + 1);
                   }));
     },
     "[HT-005] check part2 m failed"},
    {"NegativeStart", false,
     [](const HybridManifest& m) {
       return With(m, m.HashIn(), m.LengthIn(), Changed(m.MetaItems(), [](auto& v) {
                     v.front() = HybridManifestItem(-1, v.front()->Length());
                   }), m.DataItems());
     },
     "[HT-005] check part2 m failed"},
    {"MissingItem", false,
     [](const HybridManifest& m) {
       return With(m, m.HashIn(), m.LengthIn(), m.MetaItems(), Changed(m.DataItems(), [](auto& v) {
                     v.push_back(std::nullopt);
                   }));
     },
     "[HT-005] check part2 m failed"},
    // The item fits the length claimed, which the blob does not have.
    {"LongerThanItsBlob", false,
     [](const HybridManifest& m) {
       return With(m, m.HashIn(), m.LengthIn() + 1, m.MetaItems(), Changed(m.DataItems(), [](auto& v) {
                     v.back() = HybridManifestItem(v.back()->Start(), v.back()->Length() + 1);
                   }));
     },
     "[HT-011] read part2 h failed"},
    // Nothing is to be stored: the launch goes on with the local copy.
    {"LocalBlobWithoutHashIn", true,
     [](const HybridManifest& m) { return With(m, "", m.LengthIn(), m.MetaItems(), m.DataItems()); }, ""},
};

TEST_P(HostileManifest, RefusedBeforeAnythingIsStored) {
  const Remade& row = GetParam();
  FullRelease();
  Package(v1);
  Local(v1);
  Serve(v2);
  const Release& base = row.fromLocal ? v1 : v2;
  auto plain = SorvaHybrid::DataCipher::Transform(false, SorvaHotTest::ReadFile(base.cdn + "/android/hid/m"), TestKeys());
  ASSERT_TRUE(plain.success);
  auto served = ChangeList::BinarySerializer::ConvertFromBytes<HybridManifest>(plain.result);
  ASSERT_TRUE(served);
  auto bytes = ChangeList::BinarySerializer::ConvertToBytes(row.change(*served));
  ASSERT_TRUE(bytes);
  const Bytes remade = SorvaHybrid::DataCipher::Transform(true, *bytes, TestKeys()).result;
  cdn.Route("/cdn/android/hid/m", {200, Text(remade)});
  Boot();
  ASSERT_TRUE(Run([] { return HybridStart::_loadFinished || !OpenBoxes().empty(); })) << Describe();
  if (std::string(row.code).empty()) {
    EXPECT_TRUE(HybridStart::_loadFinished) << Describe();
    EXPECT_EQ(SorvaHotTest::ReadFile(LocalManifestPath()), row.fromLocal ? SorvaHotTest::ReadFile(v1.package + "/__svxm") : remade);
    EXPECT_EQ(SorvaHotTest::ReadFile(LocalDataPath()), SorvaHotTest::ReadFile(base.cdn + "/android/hid/h"));
    return;
  }
  EXPECT_EQ(BoxText(OpenBoxes()[0]), std::string(row.code) + "\n" + Multilanguage::GetString("ClientError"));
  EXPECT_FALSE(HybridStart::_loadFinished);
  ExpectLocal(v1);
}

INSTANTIATE_TEST_SUITE_P(Releases, HostileManifest, ::testing::ValuesIn(kRemade),
                         [](const ::testing::TestParamInfo<Remade>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace StartupTest

namespace StartupTest {
namespace {

TEST_F(LaunchBase, NoPassedServerAfterThreeProbeRunsShowsConnectFail) {
  auto timer = std::make_shared<SorvaHot::SSOTester::ManualProbeTimer>();
  SorvaHot::SSOTester::ProbeTimer::Install(timer);
  Package(v1);
  Serve(v1);
  sso.Route("/sso/ssoGetIP", {500, "down"});
  Boot();
  auto probes = [&] { return sso.Count("/sso/ssoGetIP"); };
  ASSERT_TRUE(Run([&] { return probes() == 1u; })) << Describe();
  // The second run starts nothing while the first run's watchdog is armed;
  // it ends when the watchdog fires, and the third run probes again.
  Run([] { return false; }, 20);
  EXPECT_EQ(probes(), 1u);
  EXPECT_TRUE(OpenBoxes().empty());
  using Testers = SorvaHot::SSOTester::SSOTesterHttpWebRequest;
  const auto second = Testers::GetTester(0);
  timer->Advance(90000);
  // The third run begins with two 1 s pauses: a new set after the first,
  // its probes started after the second.
  const double stopped = manualSeconds;
  ASSERT_TRUE(Run([&] {
    auto t = Testers::GetTester(0);
    return t && t != second && t->Status() != SorvaHot::SSOTester::TestStatus::InvalidUrl;
  })) << Describe();
  EXPECT_GE(manualSeconds - stopped, 1.99);
  EXPECT_LT(manualSeconds - stopped, 2.2);
  ASSERT_TRUE(Run([] { return !OpenBoxes().empty(); })) << Describe();
  EXPECT_EQ(probes(), 2u);
  auto* box = OpenBoxes()[0];
  EXPECT_EQ(BoxText(box), SorvaHybrid::Multilanguage::GetString("connect_fail"));
  EXPECT_EQ(Captions(box), (std::vector<std::string>{SorvaHybrid::Multilanguage::GetString("ContactOfficial"),
                                                       SorvaHybrid::Multilanguage::GetString("TryAgain")}));
  EXPECT_EQ(Progress(), (std::vector<float>{0.02f}));
  // The server comes up; TryAgain runs three more probe runs, the first of
  // which now starts (the watchdog of the third run is still armed, so it
  // fires first).
  sso.Route("/sso/ssoGetIP", {200, R"({"succ":true,"ip":"127.0.0.1"})", "application/json"});
  Click(box, SorvaHybrid::Multilanguage::GetString("TryAgain"));
  timer->Advance(90000);
  ASSERT_TRUE(Run([] { return HybridStart::_loadFinished; })) << Describe();
  EXPECT_EQ(sso.Count("/sso/ssoCBundleError"), 0u);
}

}  // namespace
}  // namespace StartupTest

namespace StartupTest {
namespace {

// After the start scene is gone nobody publishes the ask hook; a retry cycle
// that needs it goes on trying instead of waiting for an answer forever.
TEST_F(LaunchBase, RetryCycleWithoutTheHookKeepsTrying) {
  ASSERT_TRUE(Platform::HotRuntime::LoadModule(std::span<const uint8_t>(Module(kAlpha))));
  ASSERT_FALSE(HybridStart::HybridChoose());
  SorvaHybrid::HybridSceneChanger::StartEnterInitial();  // no bundle in the package yet
  Run([] { return false; }, 120);
  EXPECT_FALSE(InInitialScene());
  Package(v1);
  ASSERT_TRUE(Run(InInitialScene, 600)) << Describe();
}

}  // namespace
}  // namespace StartupTest

namespace StartupTest {
namespace {

TEST_F(LaunchBase, RejectedReplyKeepsThePreferencesItWrote) {
  LaunchUntilBox({200, R"({"succ":true,"is_enc":true,"vn_it":3,"l_bg":6,"bd_url_list":[]})"});
  EXPECT_EQ(BoxText(OpenBoxes()[0]).substr(0, 26), "[HT-001] query sso failed\n");
  EXPECT_EQ(Platform::PlayerPrefs::GetInt("svx_gslenc", -1), 1);
  EXPECT_EQ(Platform::PlayerPrefs::GetInt("svx_vnidentifytype", -1), 3);
  EXPECT_EQ(Platform::PlayerPrefs::GetInt("svx_loadingbg", -1), 6);
  EXPECT_FALSE(SorvaHybrid::HybridNetTestUtility::HybridCDNUrls());
}

// Every query reader tries twice the driver's attempt count: with two SSO
// servers that is 12 tries for each of a cycle's three readers, and after
// TryAgain (attempt count grown by 2) 16 each.
TEST_F(LaunchBase, QueryReadersTryTwiceTheDriversAttemptCount) {
  InstallRuntimeData({sso.Url("/sso/"), sso.Url("/sso2/")});
  sso.Route("/sso2/ssoGetIP", {200, R"({"succ":true,"ip":"127.0.0.1"})", "application/json"});
  sso.Route("/sso2/ssoGetCBundleUrl", {500, "down"});
  LaunchUntilBox({500, "down"});
  auto queries = [&] { return sso.Count("/sso/ssoGetCBundleUrl") + sso.Count("/sso2/ssoGetCBundleUrl"); };
  EXPECT_EQ(queries(), 36u);
  EXPECT_EQ(BoxText(OpenBoxes()[0]).substr(0, 26), "[HT-001] query sso failed\n");
  Click(OpenBoxes()[0], Multilanguage::GetString("TryAgain"));
  ASSERT_TRUE(Run([&] { return queries() >= 84u && OpenBoxes().size() == 1; })) << Describe();
  EXPECT_EQ(queries(), 84u);
}

TEST_F(LaunchBase, ManifestDownloadsGoRoundTheRootsOperatorByOperator) {
  PatchRelease();
  Package(v1);
  Local(v1);
  Serve(v2, "/r2");
  ReplyRoots({cdn.Url("/r0"), cdn.Url("/r1"), cdn.Url("/r2")});
  cdn.Route("/r2/android/hid/m", {404, "not yet"});
  Boot();
  ASSERT_TRUE(Run([] { return !OpenBoxes().empty(); })) << Describe();
  EXPECT_EQ(BoxText(OpenBoxes()[0]).substr(0, 33), "[HT-004] read secondary m failed\n");
  auto roots = [&] {
    std::vector<std::string> out;
    for (auto& p : Paths(cdn))
      if (out.empty() || out.back() != p.substr(0, 3)) out.push_back(p.substr(0, 3));
    return out;
  };
  EXPECT_EQ(roots(), (std::vector<std::string>{"/r0", "/r1", "/r2"}));
  // The next cycle starts again at the first root; the third one now answers.
  cdn.Route("/r2/android/hid/m", {200, Text(SorvaHotTest::ReadFile(v2.cdn + "/android/hid/m"))});
  Click(OpenBoxes()[0], SorvaHybrid::Multilanguage::GetString("TryAgain"));
  ASSERT_TRUE(Run([] { return HybridStart::_loadFinished; })) << Describe();
  EXPECT_EQ(roots(), (std::vector<std::string>{"/r0", "/r1", "/r2", "/r0", "/r1", "/r2"}));
  EXPECT_EQ(SorvaHotTest::ReadFile(LocalDataPath()), SorvaHotTest::ReadFile(v2.package + "/__svxh"));
}

}  // namespace
}  // namespace StartupTest

namespace StartupTest {
namespace {

TEST(GetMD5Safe, FileHashAsMd5sumGivesItOrTheDefault) {
  TempDir tmp;
  const std::string file = tmp / "f";
  SorvaHotTest::WriteFile(file, SorvaHotTest::Random(100000, 3));
  std::string md5sum;
  ASSERT_EQ(SorvaHotTest::RunTool("md5sum '" + file + "' | cut -c1-32 | tr a-f A-F", &md5sum), 0);
  EXPECT_EQ(HybridStart::GetMD5Safe(file, "none"), md5sum.substr(0, 32));
  EXPECT_EQ(HybridStart::GetMD5Safe(tmp / "missing", "dataFile??"), "dataFile??");
  EXPECT_EQ(HybridStart::GetMD5Safe(tmp / "missing"), "");
  EXPECT_EQ(HybridStart::GetMD5Safe(tmp.path(), "folder"), "folder");
}

}  // namespace
}  // namespace StartupTest
