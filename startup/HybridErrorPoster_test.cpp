#include "startup/HybridErrorPoster.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/RuntimeData.h"
#include "bridge/BaseDefine_Split.h"
#include "netprobe/ProbeTimer.h"
#include "netprobe/SSOTesterHttpWebRequest.h"
#include "platform/engine/Application.h"
#include "platform/engine/Console.h"
#include "platform/engine/Player.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneManager.h"
#include "platform/net/HttpRequest.h"
#include "testkit/LoopbackServer.h"
#include "testkit/LoopbackWait.h"
#include "testkit/TempFolder.h"

namespace SorvaHybrid {
namespace {

using Testers = SorvaHot::SSOTester::SSOTesterBase<SorvaHot::SSOTester::SSOTesterHttpWebRequest>;
using Testkit::LoggedRequest;
using Testkit::LoopbackRoute;
using Testkit::LoopbackServer;

const LoopbackRoute kPassProbe{200, R"({"succ":true})", "application/json"};

struct PosterTest : ::testing::Test {
  Platform::Player player;
  std::filesystem::path dir;
  LoopbackServer a, b;

  void SetUp() override {
    Platform::Console::SetEcho(false);
    dir = Testkit::MakeTempFolder("sorva-poster");
    std::ofstream(dir / "dvid.bin") << "dev-123";
    Platform::Application::SetPersistentDataPath(dir.string());
    Platform::Application::SetDevice("Pixel 7", "Android OS 14 / API-34");
    SorvaHot::BaseDefine_Split::Init();
    SorvaHot::SSOTester::ProbeTimer::Install(std::make_shared<SorvaHot::SSOTester::ManualProbeTimer>());
  }
  void TearDown() override {
    a.ReleaseStalls();
    b.ReleaseStalls();
    std::filesystem::remove_all(dir);
  }

  // The build's SSO servers, probed until the probe run has ended.
  void ProbeServers(std::vector<std::string> bases) {
    nlohmann::json rd = {{"_channel", "sorva_google"}, {"_version", "1.2.3"}, {"_hybridID", "hyb1"},
                         {"_serverSSOUrls", bases}};
    Platform::Resources::Install("RuntimeData", rd.dump());
    SorvaBuild::RuntimeData::Unload();
    Testers::Init(bases);
    Testers::TestUrls();
    ASSERT_TRUE(Testkit::WallUntil([] { return Testers::AllFinished(); }));
  }

  // Frames of 0.1 s with a real pause for loopback I/O to land.
  template <class F>
  bool StepUntil(F done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < limit) {
      player.Step(0.1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }

  static std::vector<LoggedRequest> Reports(const LoopbackServer& s) {
    std::vector<LoggedRequest> out;
    for (auto& r : s.Requests())
      if (r.path == "/ssoCBundleError") out.push_back(r);
    return out;
  }
  static std::string Field(const LoggedRequest& r, const std::string& name) {
    for (auto& [k, v] : r.params)
      if (k == name) return v;
    return "<none>";
  }
};

TEST_F(PosterTest, OneReportPostsItsFormFieldsInOrder) {
  a.Route("/ssoGetIP", kPassProbe);
  a.Route("/ssoCBundleError", {200, "ok"});
  ProbeServers({a.Url("/")});
  HybridErrorPoster::PostError(0, std::nullopt, "[HT-004] check part0 failed", "extend \xff text");
  HybridErrorPoster::PostError(7, std::string("u-77"), "second", "");
  HybridErrorPoster::StartService();
  ASSERT_TRUE(StepUntil([&] { return Reports(a).size() == 2; }));

  const auto reports = Reports(a);
  const LoggedRequest& r = reports[0];
  EXPECT_EQ(r.method, "POST");
  // Field order as sent: the names in the raw body.
  std::vector<std::string> names;
  for (size_t at = 0; at <= r.body.size();) {
    const size_t amp = std::min(r.body.find('&', at), r.body.size());
    names.push_back(r.body.substr(at, r.body.find('=', at) - at));
    at = amp + 1;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"ch", "d_id", "d_m", "c_v", "e_t", "t", "l_u"}));
  EXPECT_EQ(Field(r, "ch"), "sorva_google");
  EXPECT_EQ(Field(r, "d_id"), "dev-123");
  EXPECT_EQ(Field(r, "d_m"), "Pixel 7");
  EXPECT_EQ(Field(r, "c_v"), "1.2.3");
  EXPECT_EQ(Field(r, "t"), "0");
  EXPECT_EQ(Field(r, "l_u"), "");
  EXPECT_EQ(Field(reports[1], "t"), "7");
  EXPECT_EQ(Field(reports[1], "l_u"), "u-77");

  const auto e = nlohmann::ordered_json::parse(Field(r, "e_t"));
  std::vector<std::string> keys;
  for (auto& [k, v] : e.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"d", "e", "x", "h", "s", "t"}));
  EXPECT_EQ(e["e"], "[HT-004] check part0 failed");
  EXPECT_EQ(e["x"], "extend \xef\xbf\xbd text");  // an invalid byte is replaced, the report kept
  EXPECT_EQ(e["h"], "hyb1");
  EXPECT_EQ(e["s"], "Android OS 14 / API-34@@Other");
  EXPECT_TRUE(e["t"].is_number());
  EXPECT_EQ(e["d"].get<std::string>().size(), std::string("2024-03-05 07-08-09-012").size());
}

TEST(HybridErrorPosterText, TimeAndRecordForms) {
  using namespace std::chrono;
  const auto t = sys_days(year(2024) / 3 / 5) + hours(7) + minutes(8) + seconds(9) + milliseconds(12);
  EXPECT_EQ(HybridErrorPoster::FormatTime(t), "2024-03-05 07-08-09-012");
  HybridErrorPoster::JsonObject j{"d", "e\"q", "x", "h", "s", 1.25f};
  EXPECT_EQ(j.ToJson(), R"({"d":"d","e":"e\"q","x":"x","h":"h","s":"s","t":1.25})");
  j.t = 0.1f;  // the float's shortest text, not its double expansion
  EXPECT_NE(j.ToJson().find(R"("t":0.1})"), std::string::npos) << j.ToJson();
}

TEST_F(PosterTest, RefusedServerRotatesAndTheFailedReportGoesBehindTheOthers) {
  a.Route("/ssoGetIP", kPassProbe);
  b.Route("/ssoGetIP", kPassProbe);
  b.Route("/ssoCBundleError", {200, "ok"});
  ProbeServers({a.Url("/"), b.Url("/")});
  a.Stop();  // passed its probe, now refuses connections
  for (const char* e : {"r1", "r2", "r3"}) HybridErrorPoster::PostError(0, std::nullopt, e, "");
  HybridErrorPoster::StartService();
  ASSERT_TRUE(StepUntil([&] { return Reports(b).size() == 3; }));
  std::vector<std::string> order;
  for (auto& r : Reports(b)) order.push_back(nlohmann::json::parse(Field(r, "e_t"))["e"]);
  EXPECT_EQ(order, (std::vector<std::string>{"r2", "r3", "r1"}));
  // A later report stays on the server that works.
  HybridErrorPoster::PostError(0, std::nullopt, "r4", "");
  ASSERT_TRUE(StepUntil([&] { return Reports(b).size() == 4; }));
  EXPECT_EQ(HybridErrorPoster::Instance()->QueuedForms(), 0u);
}

TEST_F(PosterTest, ProtocolErrorsRotateAndWrapAroundToTheFirstServer) {
  a.Route("/ssoGetIP", kPassProbe);
  b.Route("/ssoGetIP", kPassProbe);
  a.Route("/ssoCBundleError", {500, "down"});
  b.Route("/ssoCBundleError", {503, "down"});
  ProbeServers({a.Url("/"), b.Url("/")});
  HybridErrorPoster::PostError(0, std::nullopt, "only", "");
  HybridErrorPoster::StartService();
  // Each post is three tries on one server: A, then B, then A again, then B.
  ASSERT_TRUE(StepUntil([&] { return Reports(b).size() == 6; }));
  EXPECT_EQ(Reports(a).size(), 6u);
  a.Route("/ssoCBundleError", {200, "ok"});
  ASSERT_TRUE(StepUntil([&] { return Reports(a).size() == 7; }));
  for (int i = 0; i < 30; ++i) player.Step(0.1);  // delivered: nothing further
  EXPECT_EQ(Reports(a).size(), 7u);
  EXPECT_EQ(Reports(b).size(), 6u);
  EXPECT_EQ(HybridErrorPoster::Instance()->QueuedForms(), 0u);
}

// A reply that fails as a data-processing error (a transfer coding the
// client cannot undo) keeps the report on the same server.
TEST_F(PosterTest, OtherErrorsStayOnTheSameServer) {
  const LoopbackRoute undecodable{200, "ok", "text/plain", {{"Transfer-Encoding", "x-unknown"}}};
  a.Route("/ssoGetIP", kPassProbe);
  b.Route("/ssoGetIP", kPassProbe);
  a.Route("/ssoCBundleError", undecodable);
  b.Route("/ssoCBundleError", {200, "ok"});
  a.Route("/check", undecodable);
  auto check = Platform::HttpRequest::Post(a.Url("/check"), Platform::WebForm());
  ASSERT_TRUE(check.Send());
  ASSERT_TRUE(Testkit::WallUntil([&] { return check.isDone(); }));
  ASSERT_EQ(check.result(), Platform::HttpResult::DataProcessingError) << check.error();

  ProbeServers({a.Url("/"), b.Url("/")});
  HybridErrorPoster::PostError(0, std::nullopt, "stays", "");
  HybridErrorPoster::StartService();
  // Two posts of three tries each, both to A.
  ASSERT_TRUE(StepUntil([&] { return Reports(a).size() >= 6 || !Reports(b).empty(); }));
  EXPECT_EQ(Reports(a).size(), 6u);
  EXPECT_TRUE(Reports(b).empty());
}

// Posts are half a second apart: the next report is taken from the queue
// five frames of 0.1 s after the last one came back. The queue tells both
// moments: a failed report is put back when its post ends, and the next
// report is taken in the frame the pause ends. Frames without time let the
// post's own I/O land.
TEST_F(PosterTest, PostsArePausedHalfASecondApart) {
  a.Route("/ssoGetIP", kPassProbe);
  a.Route("/ssoCBundleError", {500, "down"});
  ProbeServers({a.Url("/")});
  HybridErrorPoster::PostError(0, std::nullopt, "first", "");
  HybridErrorPoster::PostError(0, std::nullopt, "second", "");
  HybridErrorPoster::StartService();
  auto poster = HybridErrorPoster::Instance();
  auto queued = [&] { return poster->QueuedForms(); };
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (queued() != 1 && std::chrono::steady_clock::now() < limit) player.Step(0);  // "first" taken
  while (queued() != 2 && std::chrono::steady_clock::now() < limit) {  // "first" put back: the pause begins
    player.Step(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(queued(), 2u);
  int frames = 0;
  while (queued() == 2 && frames < 100) {
    player.Step(0.1);
    ++frames;
  }
  EXPECT_EQ(queued(), 1u) << "\"second\" taken";
  EXPECT_GE(frames, 5);
  EXPECT_LE(frames, 6);
}

TEST_F(PosterTest, FinishedEndsTheReporterOnceItsQueueIsEmpty) {
  a.Route("/ssoGetIP", kPassProbe);
  a.Route("/ssoCBundleError", {200, "ok"});
  ProbeServers({a.Url("/")});
  HybridErrorPoster::PostError(0, std::nullopt, "last words", "");
  HybridErrorPoster::StartService();
  // It survives the start scene being replaced.
  Platform::SceneManager::SetBuildList({{"Start", R"({"name":"Start","objects":[]})"},
                                        {"Next", R"({"name":"Next","objects":[]})"}});
  auto load = Platform::SceneManager::LoadSceneAsync("Next");
  ASSERT_TRUE(StepUntil([&] { return load->isDone(); }));
  ASSERT_TRUE(Platform::GameObject::Find("HybridErrorPoster"));
  HybridErrorPoster::Finished();
  ASSERT_TRUE(StepUntil([&] { return !Platform::GameObject::Find("HybridErrorPoster"); }));
  EXPECT_EQ(Reports(a).size(), 1u);  // the queue was drained first
  // A new reporter takes later reports but only posts them once started.
  HybridErrorPoster::PostError(0, std::nullopt, "after", "");
  for (int i = 0; i < 20; ++i) player.Step(0.1);
  EXPECT_EQ(Reports(a).size(), 1u);
  EXPECT_EQ(HybridErrorPoster::Instance()->QueuedForms(), 1u);
}

TEST_F(PosterTest, NothingIsPostedBeforeAServerPassesAndFinishedThenWaits) {
  a.Route("/ssoGetIP", {200, R"({"succ":false})", "application/json"});
  ProbeServers({a.Url("/")});
  HybridErrorPoster::PostError(0, std::nullopt, "queued", "");
  HybridErrorPoster::StartService();
  HybridErrorPoster::Finished();
  for (int i = 0; i < 30; ++i) player.Step(0.1);
  EXPECT_TRUE(Platform::GameObject::Find("HybridErrorPoster"));
  EXPECT_TRUE(Reports(a).empty());
}

}  // namespace
}  // namespace SorvaHybrid
