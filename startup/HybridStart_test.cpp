// Whole launches of the start scene on the manual clock against loopback
// SSO and content-delivery servers, with releases made by the release tool.
#include "startup/HybridStart.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "base/MD5Helper.h"
#include "netprobe/ProbeTimer.h"
#include "startup/HybridReadLimits.h"
#include "startup/HybridStartTestSupport.h"
#include "startup/Multilanguage.h"

namespace StartupTest {

namespace {

using SorvaHybrid::HybridStart;

const std::vector<float> kNoUpdate{0.02f, 0.05f, 0.08f, 0.10f, 0.15f, 0.20f, 0.90f, 0.95f};
const std::vector<float> kPatch{0.02f, 0.05f, 0.08f, 0.10f, 0.15f, 0.20f, 0.30f, 0.40f, 0.45f,
                                0.50f, 0.55f, 0.60f, 0.65f, 0.80f, 0.90f, 0.95f};
const std::vector<float> kFull{0.02f, 0.05f, 0.08f, 0.10f, 0.15f, 0.20f, 0.30f,
                               0.40f, 0.65f, 0.80f, 0.90f, 0.95f};

struct Launch;
struct LaunchRow {
  const char* name;
  std::function<void(Launch&)> prepare;
  std::vector<float> progress;
  std::function<void(Launch&)> check;
  // Optional: runs once the scene is up, before the launch is awaited.
  std::function<void(Launch&)> drive{};
  bool finishes = true;  // false: the launch rests at a box
};

void PrintTo(const LaunchRow& row, std::ostream* os) { *os << row.name; }


struct Launch : LaunchBase, ::testing::WithParamInterface<LaunchRow> {
  // Local v1, v2 by patch, the list rewritten from its one line.
  void PatchWithList(const std::function<std::string(const std::string&)>& rewrite) {
    PatchRelease();
    Package(v1);
    Local(v1);
    Serve(v2);
    std::string line = Text(SorvaHotTest::ReadFile(v2.cdn + "/android/hid/patch/__list"));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    ASSERT_EQ(line.find('\n'), std::string::npos);
    cdn.Route("/cdn/android/hid/patch/__list", {200, rewrite(line)});
  }
};

const std::string M = "/cdn/android/hid/m";
const std::string L = "/cdn/android/hid/patch/__list";
const std::string H = "/cdn/android/hid/h";

const LaunchRow kRows[] = {
    {"FirstLaunchSeedsFromPackage",
     [](Launch& l) {
       l.Package(l.v1);
       l.Serve(l.v1);
     },
     kNoUpdate,
     [](Launch& l) {
       l.ExpectLocal(l.v1);
       EXPECT_EQ(l.cdnPaths(), (std::vector<std::string>{M}));
     }},
    {"NoUpdate",
     [](Launch& l) {
       l.Package(l.v1);
       l.Local(l.v1);
       l.Serve(l.v1);
     },
     kNoUpdate, [](Launch& l) { EXPECT_EQ(l.cdnPaths(), (std::vector<std::string>{M})); }},
    {"Patch",
     [](Launch& l) {
       l.PatchRelease();
       l.Package(l.v1);
       l.Local(l.v1);
       l.Serve(l.v2);
     },
     kPatch,
     [](Launch& l) {
       l.ExpectLocal(l.v2);
       EXPECT_EQ(l.cdnPaths(), (std::vector<std::string>{M, L, "/cdn/android/hid/patch/" + l.v1.summary.hashOut}));
     }},
    {"FullDownload",
     [](Launch& l) {
       l.FullRelease();
       l.Package(l.v1);
       l.Serve(l.v2);
     },
     kFull,
     [](Launch& l) {
       l.ExpectLocal(l.v2);
       EXPECT_EQ(l.cdnPaths(), (std::vector<std::string>{M, L, H}));
     }},
    {"FirstRoot404ThenSecond",
     [](Launch& l) {
       l.PatchRelease();
       l.Package(l.v1);
       l.Local(l.v1);
       l.Serve(l.v2);
       l.ReplyRoots({l.cdn.Url("/gone/"), l.cdn.Url("/cdn")});
     },
     kPatch,
     [](Launch& l) {
       l.ExpectLocal(l.v2);
       // One operator's attempts stay on its root; the next operator moves on.
       auto paths = l.cdnPaths();
       ASSERT_EQ(paths.size(), 6u);
       for (int i = 0; i < 3; ++i) EXPECT_EQ(paths[i], "/gone/android/hid/m");
       EXPECT_EQ(paths[3], M);
       EXPECT_EQ(l.start->CurrentRemoteDataRootIndex(), 1);
       EXPECT_EQ(l.start->RdrDesc(), l.cdn.Url("/gone") + "/android," + l.cdn.Url("/cdn") + "/android");
     }},
    {"ServerClosed",
     [](Launch& l) {
       l.Package(l.v1);
       l.Serve(l.v1);
       l.sso.Route("/sso/ssoGetCBundleUrl", {200, R"({"succ":false,"err":214,"action":1,"err_t":2})"});
     },
     {0.02f, 0.05f},
     [](Launch& l) {
       ASSERT_EQ(OpenBoxes().size(), 1u);
       EXPECT_EQ(BoxText(OpenBoxes()[0]), "sso 214:1,2\n" + SorvaHybrid::Multilanguage::GetString("server_closed"));
       EXPECT_TRUE(l.cdnPaths().empty());
     },
     [](Launch& l) {
       ASSERT_TRUE(l.Run([] { return !OpenBoxes().empty(); })) << l.Describe();
       l.Run([] { return false; }, 20);
     },
     false},
    {"NoNetworkFor3_2sThenBack",
     [](Launch& l) {
       l.Package(l.v1);
       l.Serve(l.v1);
       Platform::Application::SetInternetReachability(Platform::NetworkReachability::NotReachable);
     },
     kNoUpdate, [](Launch& l) { EXPECT_EQ(l.cdnPaths(), (std::vector<std::string>{M})); },
     [](Launch& l) {
       l.player.Step(0.01);
       for (int i = 0; i < 16; ++i) l.player.Step(0.2);
       ASSERT_EQ(OpenBoxes().size(), 1u);
       EXPECT_EQ(BoxText(OpenBoxes()[0]), SorvaHybrid::Multilanguage::GetString("connect_not_reachable"));
       Platform::Application::SetInternetReachability(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
     }},
    // Patch list forms: the line for the local version is found the same way.
    {"PatchListWithCrLfAndBlankLines",
     [](Launch& l) {
       l.PatchWithList([](const std::string& line) { return "\r\n\r\n" + line + "\r\n\n"; });
     },
     kPatch, [](Launch& l) { l.ExpectLocal(l.v2); }},
    {"PatchListFirstOfTwoLinesIsUsed",
     [](Launch& l) {
       l.PatchWithList([](const std::string& line) {
         return line + "\n" + line.substr(0, line.rfind("@-@")) + "@-@1\n";
       });
     },
     kPatch, [](Launch& l) { l.ExpectLocal(l.v2); }},
    {"PatchOfLengthZeroMeansFullDownload",
     [](Launch& l) {
       l.PatchWithList([](const std::string& line) { return line.substr(0, line.rfind("@-@")) + "@-@0"; });
     },
     kFull,
     [](Launch& l) {
       l.ExpectLocal(l.v2);
       EXPECT_EQ(l.cdnPaths(), (std::vector<std::string>{M, L, H}));
     }},
    {"PatchLengthNotANumberMeansFullDownload",
     [](Launch& l) {
       l.PatchWithList([](const std::string& line) { return line.substr(0, line.rfind("@-@")) + "@-@12x"; });
     },
     kFull, [](Launch& l) { EXPECT_EQ(l.cdnPaths(), (std::vector<std::string>{M, L, H})); }},
    {"PatchLineOfOtherVersionMeansFullDownload",
     [](Launch& l) {
       // Another first hex digit of the old blob's hash, whatever the built blob's hash is.
       l.PatchWithList([](const std::string& line) { return (line[0] == '0' ? "1" : "0") + line.substr(1); });
     },
     kFull,
     [](Launch& l) { EXPECT_EQ(l.cdnPaths(), (std::vector<std::string>{M, L, H})); }},
};

// The SSO side of a launch: the probe, then the query with its fields in order.
void ExpectSsoLog(const Testkit::LoopbackServer& sso) {
  auto requests = sso.Requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/sso/ssoGetIP");
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].Header("Accept"), "*/*");
  EXPECT_EQ(requests[0].Header("Content-Type"), "text/html;charset=UTF-8");
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].path, "/sso/ssoGetCBundleUrl");
  EXPECT_EQ(QueryNames(requests[1].target), (std::vector<std::string>{"ch", "v", "dev_id"}));
  EXPECT_EQ(requests[1].params[0], (std::pair<std::string, std::string>{"ch", kChannel}));
}

TEST_P(Launch, RunsToTheInitialScene) {
  const LaunchRow& row = GetParam();
  row.prepare(*this);
  Boot();
  if (row.drive) row.drive(*this);
  if (!row.finishes) {
    EXPECT_FALSE(HybridStart::_loadFinished);
    EXPECT_EQ(Progress(), row.progress);
    row.check(*this);
    ExpectSsoLog(sso);
    return;
  }
  ASSERT_TRUE(Run([] { return HybridStart::_loadFinished; })) << Describe();
  EXPECT_EQ(Progress(), row.progress);
  row.check(*this);
  // The scene changer takes over and the start scene goes.
  ASSERT_TRUE(Run(InInitialScene)) << Describe();
  EXPECT_FALSE(start);
  EXPECT_TRUE(Run(GameCodeRuns));
  EXPECT_TRUE(Platform::HotRuntime::FindModule("Hot.Alpha"));
  EXPECT_TRUE(Platform::HotRuntime::HasMetadata("mscorlib"));
  EXPECT_TRUE(OpenBoxes().empty());
  ExpectSsoLog(sso);
}

INSTANTIATE_TEST_SUITE_P(Rows, Launch, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<LaunchRow>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace StartupTest

namespace StartupTest {
namespace {

// The reports the error reporter posted, each as its form fields in order.
std::vector<std::vector<std::pair<std::string, std::string>>> Reports(const Testkit::LoopbackServer& server) {
  std::vector<std::vector<std::pair<std::string, std::string>>> out;
  for (auto& r : server.Requests()) {
    if (r.path != "/sso/ssoCBundleError") continue;
    std::vector<std::pair<std::string, std::string>> fields;
    for (auto& name : QueryNames("?" + r.body)) {
      std::string value;
      for (auto& p : r.params)
        if (p.first == name) value = p.second;
      fields.emplace_back(name, value);
    }
    out.push_back(std::move(fields));
  }
  return out;
}

struct Fault;
struct FaultRow {
  const char* name;
  const char* code;
  std::function<void(Fault&)> prepare;        // releases, package, local copy and the fault
  std::function<std::string(Fault&)> extend;  // the report's extend text
  std::function<void(Fault&)> mend;           // empty: the step cannot recover; its box comes again
  float trigger = 0;                          // > 0: the fault is made once the bar shows this value
  std::function<void(Fault&)> inject{};
  long peakMiB = 0;  // > 0: the test process's peak resident memory stays below this
};
void PrintTo(const FaultRow& row, std::ostream* os) { *os << row.name; }

struct Fault : LaunchBase, ::testing::WithParamInterface<FaultRow> {
  std::string Root() const { return cdn.Url("/cdn") + "/android/hid"; }
  // Local v1, v2 on the network by patch.
  void PatchLaunch() {
    PatchRelease();
    Package(v1);
    Local(v1);
    Serve(v2);
  }
  void Route(const std::string& path, int status, std::string body = "x") { cdn.Route(path, {status, std::move(body)}); }
  Bytes Encrypted(const Bytes& plain) { return SorvaHybrid::DataCipher::Transform(true, plain, TestKeys()).result; }
  void ServeFile(const std::string& path, const std::string& file) {
    cdn.Route(path, {200, Text(SorvaHotTest::ReadFile(file))});
  }
  std::string PatchPath() const { return "/cdn/android/hid/patch/" + v1.summary.hashOut; }
  // Serves `file` at `path` only once OpenGate() is called.
  void HoldAtTheGate(const std::string& path, const std::string& file) {
    Testkit::LoopbackRoute route{200, Text(SorvaHotTest::ReadFile(file))};
    route.hold = true;
    cdn.Route(path, route);
  }
  // Local v1, v2 on the network by full download, its blob held at the gate.
  void FullLaunchHeld() {
    FullRelease();
    Package(v1);
    Local(v1);
    Serve(v2);
    HoldAtTheGate("/cdn/android/hid/h", v2.cdn + "/android/hid/h");
  }
  // Puts a folder (not empty) in place of each file, then opens the gate.
  void FolderInPlaceOf(const std::vector<std::string>& files) {
    for (const auto& file : files) {
      fs::remove(file);
      fs::create_directories(file + "/x");
    }
    cdn.OpenGate();
  }
  // A list line that names these patch bytes for the local version (with
  // another length when `claimedLength` is given).
  void ListPatch(const Bytes& patch, int64_t claimedLength = -1) {
    const int64_t length = claimedLength >= 0 ? claimedLength : static_cast<int64_t>(patch.size());
    const std::string line = v1.summary.hashOut + "@-@" + std::to_string(v1.summary.lengthOut) + "@-@" +
                             SorvaHot::MD5Helper::Bytes2MD5(patch) + "@-@" + std::to_string(length) + "\n";
    Route("/cdn/android/hid/patch/__list", 200, line);
    Route(PatchPath(), 200, Text(patch));
  }
};

const FaultRow kFaults[] = {
    {"QueryAnswers500", "[HT-001] query sso failed",
     [](Fault& f) {
       f.Package(f.v1);
       f.Serve(f.v1);
       f.sso.Route("/sso/ssoGetCBundleUrl", {500, "no"});
     },
     [](Fault&) { return std::string("ssoGetCBundleUrl?ch=") + kChannel; },
     [](Fault& f) { f.ReplyRoots({f.cdn.Url("/cdn")}); }},
    // A reply whose only root is a local folder (which holds a whole
    // release) is refused before any read: the query step fails.
    {"QueryNamesAFileRoot", "[HT-001] query sso failed",
     [](Fault& f) {
       f.Package(f.v1);
       f.Serve(f.v1);
       f.ReplyRoots({"file://" + f.v1.cdn});
     },
     [](Fault&) { return std::string("ssoGetCBundleUrl?ch=") + kChannel; },
     [](Fault& f) { f.ReplyRoots({f.cdn.Url("/cdn")}); }},
    // A reply, a manifest or a list far larger than what it carries fails
    // its read: each is valid but for trailing padding past its limit.
    {"QueryReplyOverItsLimit", "[HT-001] query sso failed",
     [](Fault& f) {
       f.Package(f.v1);
       f.Serve(f.v1);
       nlohmann::json j = {{"succ", true}, {"err", 0}, {"bd_url_list", {f.cdn.Url("/cdn")}}, {"dma", false}};
       f.sso.Route("/sso/ssoGetCBundleUrl",
                   {200, j.dump() + std::string(SorvaHybrid::kMaxSsoReplyBytes, ' '), "application/json"});
     },
     [](Fault&) { return std::string("ssoGetCBundleUrl?ch=") + kChannel; },
     [](Fault& f) { f.ReplyRoots({f.cdn.Url("/cdn")}); }},
    {"PackageManifestMissing", "[HT-002] read part0 m failed",
     [](Fault& f) {
       f.Package(f.v1);
       fs::remove(f.package + "/__svxm");
       f.Serve(f.v1);
     },
     [](Fault&) { return std::string(); },
     [](Fault& f) { fs::copy_file(f.v1.package + "/__svxm", f.package + "/__svxm"); }},
    {"PackageBlobWrongMD5", "[HT-003] read part0 h failed",
     [](Fault& f) {
       f.Package(f.v1);
       // One byte flipped: same length, another MD5 whatever the built blob is.
       Bytes blob = SorvaHotTest::ReadFile(f.package + "/__svxh");
       blob[blob.size() / 2] ^= 0xFF;
       SorvaHotTest::WriteFile(f.package + "/__svxh", blob);
       f.Serve(f.v1);
     },
     [](Fault&) { return std::string(); },
     [](Fault& f) {
       fs::copy_file(f.v1.package + "/__svxh", f.package + "/__svxh", fs::copy_options::overwrite_existing);
     }},
    {"ManifestNotFound", "[HT-004] read secondary m failed",
     [](Fault& f) {
       f.PatchLaunch();
       f.Route(M, 404);
     },
     [](Fault& f) { return "1==" + f.cdn.Url("/cdn") + "/android==hid/m"; },
     [](Fault& f) { f.ServeFile(M, f.v2.cdn + "/android/hid/m"); }},
    {"ManifestOverItsLimit", "[HT-004] read secondary m failed",
     [](Fault& f) {
       f.PatchLaunch();
       f.Route(M, 200, Text(SorvaHotTest::ReadFile(f.v2.cdn + "/android/hid/m")) +
                           std::string(SorvaHybrid::kMaxManifestBytes, '\0'));
     },
     [](Fault& f) { return "1==" + f.cdn.Url("/cdn") + "/android==hid/m"; },
     [](Fault& f) { f.ServeFile(M, f.v2.cdn + "/android/hid/m"); }},
    {"ManifestCorrupt", "[HT-005] check part2 m failed",
     [](Fault& f) {
       f.PatchLaunch();
       f.Route(M, 200, std::string(48, 'z'));
     },
     [](Fault&) { return std::string(); }, nullptr},
    {"PatchListAnswers500", "[HT-006] read part2 p list failed",
     [](Fault& f) {
       f.PatchLaunch();
       f.Route(L, 500);
     },
     [](Fault& f) { return f.Root() + "/patch/__list"; },
     [](Fault& f) { f.ServeFile(L, f.v2.cdn + "/android/hid/patch/__list"); }},
    {"PatchListOverItsLimit", "[HT-006] read part2 p list failed",
     [](Fault& f) {
       f.PatchLaunch();
       f.Route(L, 200, Text(SorvaHotTest::ReadFile(f.v2.cdn + "/android/hid/patch/__list")) +
                           std::string(SorvaHybrid::kMaxPatchListBytes, '\n'));
     },
     [](Fault& f) { return f.Root() + "/patch/__list"; },
     [](Fault& f) { f.ServeFile(L, f.v2.cdn + "/android/hid/patch/__list"); }},
    {"PatchWrongMD5", "[HT-007] read part2 p failed",
     [](Fault& f) {
       f.PatchLaunch();
       // Flipped, not overwritten: the stored patch may begin with any byte.
       std::string body = Text(SorvaHotTest::ReadFile(f.v2.cdn + "/android/hid/patch/" + f.v1.summary.hashOut));
       body[0] = static_cast<char>(body[0] ^ 0x5a);
       f.Route(f.PatchPath(), 200, body);
     },
     [](Fault& f) { return f.Root() + "/patch/" + f.v1.summary.hashOut; },
     [](Fault& f) { f.ServeFile(f.PatchPath(), f.v2.cdn + "/android/hid/patch/" + f.v1.summary.hashOut); }},
    // The bytes match the list's hash but not its length.
    {"PatchLengthDiffers", "[HT-007] read part2 p failed",
     [](Fault& f) {
       f.PatchLaunch();
       const Bytes patch = SorvaHotTest::ReadFile(f.v2.cdn + "/android/hid/patch/" + f.v1.summary.hashOut);
       f.ListPatch(patch, static_cast<int64_t>(patch.size()) + 1);
     },
     [](Fault& f) { return f.Root() + "/patch/" + f.v1.summary.hashOut; }, nullptr},
    {"PatchDoesNotDecrypt", "[HT-008] check part2 p failed",
     [](Fault& f) {
       f.PatchLaunch();
       f.ListPatch(SorvaHotTest::Random(64, 5));
     },
     [](Fault&) { return std::string(); }, nullptr},
    {"PatchIsNotBSDIFF40", "[HT-009] apply part2 p failed",
     [](Fault& f) {
       f.PatchLaunch();
       f.ListPatch(f.Encrypted(Bytes(100, 'p')));
     },
     [](Fault&) { return std::string(); }, nullptr},
    // 1.6 KB whose header claims 2^31-1 bytes of zeros: refused for the
    // length the manifest expects, before it is decoded.
    {"PatchClaimsTwoGiBOfZeros", "[HT-009] apply part2 p failed",
     [](Fault& f) {
       f.PatchLaunch();
       f.ListPatch(
           f.Encrypted(SorvaHotTest::ReadFile(std::string(SORVA_HOTUPDATE_TESTDATA) + "/bsdiff/claims-2GiB-zeros.patch")));
     },
     [](Fault&) { return std::string(); }, nullptr, 0, {}, 1024},
    {"PatchGivesAnotherBlob", "[HT-010] check applied h failed",
     [](Fault& f) {
       f.PatchLaunch();
       // A patch to a blob of the same length but other bytes.
       Release other = f.MakeRelease(3, {Meta("mscorlib"), Meta("Systen")}, {Module(kAlpha), Module(kBeta)}, {&f.v1});
       f.ListPatch(SorvaHotTest::ReadFile(other.cdn + "/android/hid/patch/" + f.v1.summary.hashOut));
     },
     [](Fault&) { return std::string(); }, nullptr},
    {"FullBlobCorrupt", "[HT-011] read part2 h failed",
     [](Fault& f) {
       f.FullRelease();
       f.Package(f.v1);
       f.Serve(f.v2);
       std::string blob = Text(SorvaHotTest::ReadFile(f.v2.cdn + "/android/hid/h"));
       blob[blob.size() / 2] = static_cast<char>(blob[blob.size() / 2] ^ 0xFF);
       f.Route(H, 200, blob);
     },
     [](Fault& f) { return f.Root() + "/h"; }, [](Fault& f) { f.ServeFile(H, f.v2.cdn + "/android/hid/h"); }},
    // A folder takes a local file's place while the full blob is held at
    // the gate, after the local check: the writer cannot put the file
    // there. The manifest is written first, so with both in the way the
    // manifest's code comes.
    {"ManifestIsAFolderAtTheWrite", "[HT-012] save m failed", [](Fault& f) { f.FullLaunchHeld(); },
     [](Fault&) { return std::string(); }, [](Fault& f) { fs::remove_all(f.LocalManifestPath()); }, 0.65f,
     [](Fault& f) { f.FolderInPlaceOf({f.LocalManifestPath()}); }},
    {"BlobIsAFolderAtTheWrite", "[HT-013] save h failed", [](Fault& f) { f.FullLaunchHeld(); },
     [](Fault&) { return std::string(); }, [](Fault& f) { fs::remove_all(f.LocalDataPath()); }, 0.65f,
     [](Fault& f) { f.FolderInPlaceOf({f.LocalDataPath()}); }},
    {"BothAreFoldersAtTheWrite", "[HT-012] save m failed", [](Fault& f) { f.FullLaunchHeld(); },
     [](Fault&) { return std::string(); },
     [](Fault& f) {
       fs::remove_all(f.LocalManifestPath());
       fs::remove_all(f.LocalDataPath());
     },
     0.65f, [](Fault& f) { f.FolderInPlaceOf({f.LocalManifestPath(), f.LocalDataPath()}); }},
    // The patch waits at the gate until the blob has changed, so the local
    // read cannot have begun before the fault is in place.
    {"LocalBlobChangesUnderThePatch", "[HT-014] read part1 failed",
     [](Fault& f) {
       f.PatchLaunch();
       f.HoldAtTheGate(f.PatchPath(), f.v2.cdn + "/android/hid/patch/" + f.v1.summary.hashOut);
     },
     [](Fault&) { return std::string(); }, [](Fault& f) { f.Local(f.v1); }, 0.45f,
     [](Fault& f) {
       SorvaHotTest::WriteFile(f.LocalDataPath(), Bytes(64, 1));
       f.cdn.OpenGate();
     }},
    // Likewise the remote manifest, until the local one has gone.
    {"LocalManifestVanishesBeforeLoading", "[HT-015] check part1 failed",
     [](Fault& f) {
       f.Package(f.v1);
       f.Local(f.v1);
       f.Serve(f.v1);
       f.HoldAtTheGate(M, f.v1.cdn + "/android/hid/m");
     },
     [](Fault&) { return std::string(); }, [](Fault& f) { f.Local(f.v1); }, 0.20f,
     [](Fault& f) {
       fs::remove(f.LocalManifestPath());
       f.cdn.OpenGate();
     }},
    {"ModuleDoesNotLoad", "[HT-015] check part1 failed",
     [](Fault& f) {
       f.v2 = f.MakeRelease(2, {Meta("mscorlib")}, {Module(SORVA_TESTMODULE_FAILING)});
       f.Package(f.v2);
       f.Serve(f.v2);
     },
     [](Fault&) { return std::string(); },
     [](Fault& f) {
       f.Package(f.v1);
       f.Local(f.v1);
     }},
};

TEST_P(Fault, ShowsItsCodeReportsItAndRecoversAfterTryAgain) {
  const FaultRow& row = GetParam();
  row.prepare(*this);
  Boot();
  if (row.inject) {
    ASSERT_TRUE(Run([&] {
      auto p = Progress();
      return !p.empty() && p.back() >= row.trigger;
    })) << Describe();
    row.inject(*this);
  }
  auto boxOpen = [] { return OpenBoxes().size() == 1; };
  ASSERT_TRUE(Run(boxOpen)) << Describe();
  auto* box = OpenBoxes()[0];
  EXPECT_EQ(BoxText(box), std::string(row.code) + "\n" + SorvaHybrid::Multilanguage::GetString("ClientError"));
  EXPECT_EQ(Captions(box), (std::vector<std::string>{SorvaHybrid::Multilanguage::GetString("ContactOfficial"),
                                                       SorvaHybrid::Multilanguage::GetString("TryAgain")}));
  // One report per failed cycle, its fields in order.
  ASSERT_TRUE(Run([&] { return Reports(sso).size() == 1; })) << Describe();
  const auto report = Reports(sso)[0];
  std::vector<std::string> names;
  for (auto& f : report) names.push_back(f.first);
  EXPECT_EQ(names, (std::vector<std::string>{"ch", "d_id", "d_m", "c_v", "e_t", "t", "l_u"}));
  EXPECT_EQ(report[0].second, kChannel);
  EXPECT_EQ(report[5].second, "0");
  auto e_t = nlohmann::json::parse(report[4].second);
  EXPECT_EQ(e_t["e"], row.code);
  EXPECT_EQ(e_t["x"], row.extend(*this));
  EXPECT_FALSE(HybridStart::_loadFinished);
  // A patch that fails never leads to the full download.
  const std::string code = row.code;
  if (code >= "[HT-007]" && code < "[HT-011]") {
    for (auto& p : Paths(cdn)) EXPECT_NE(p, H);
  }

  // ContactOfficial leaves the box; TryAgain closes it and runs the next cycle.
  EXPECT_TRUE(Click(box, SorvaHybrid::Multilanguage::GetString("ContactOfficial")));
  EXPECT_EQ(OpenBoxes().size(), 1u);
  if (row.mend) row.mend(*this);
  EXPECT_TRUE(Click(box, SorvaHybrid::Multilanguage::GetString("TryAgain")));
  if (row.mend) {
    ASSERT_TRUE(Run([] { return HybridStart::_loadFinished; })) << Describe();
    EXPECT_TRUE(OpenBoxes().empty());
    ASSERT_TRUE(Run(InInitialScene)) << Describe();
    EXPECT_EQ(Reports(sso).size(), 1u);
    const auto p = Progress();
    EXPECT_TRUE(std::is_sorted(p.begin(), p.end())) << Describe();
  } else {
    ASSERT_TRUE(Run([] { return OpenBoxes().size() == 1; })) << Describe();
    EXPECT_EQ(BoxText(OpenBoxes()[0]).substr(0, std::string(row.code).size()), row.code);
    ASSERT_TRUE(Run([&] { return Reports(sso).size() == 2; })) << Describe();
  }
  if (row.peakMiB > 0) {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss, row.peakMiB * 1024) << "KiB";
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, Fault, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace StartupTest
