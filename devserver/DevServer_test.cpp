// The server against curl, over a tree made by svxpack.
#include "devserver/DevServer.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>

#include <nlohmann/json.hpp>

#include "apps/svxpack/MakeRelease.h"
#include "base/MD5Helper.h"
#include "devserver/LoopbackServing.h"
#include "hotupdate/HotupdateTestSupport.h"
#include "testkit/RawConnection.h"

extern char** environ;

namespace {
using SorvaHotTest::ReadFile;
using SorvaHotTest::RunTool;
using SorvaHotTest::TempDir;
namespace fs = std::filesystem;

// Two releases in one tree, so the patch list has a line.
class DevServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SorvaHotTest::HaveTool("curl") && SorvaHotTest::HaveTool("bsdiff")) << "needs curl and bsdiff";
    auto key = *SorvaHybrid::DataCipherKeys::FromBase64("bX1NxAhHrz3kx+v2hCG8j8sE6q89YjALheeXOaUs9N0=",
                                                        "zL3R55qkSzqtzVFN+nZKrg==");
    for (int v = 1; v <= 2; ++v) {
      std::string mod = tmp / ("mod" + std::to_string(v));
      SorvaHotTest::WriteFile(mod, SorvaHotTest::Bytes(3000, static_cast<uint8_t>(v)));
      SorvaBuild::ReleaseInputs in;
      in.hybridID = "hid";
      in.version = v;
      in.codeModules = {mod};
      in.checkContents = false;  // the server serves bytes; what they are does not matter here
      in.packageDir = tmp / ("pkg" + std::to_string(v));
      in.cdnDir = cdn;
      auto r = SorvaBuild::MakeRelease(in, v == 2 ? std::vector<std::string>{tmp / "pkg1"} : std::vector<std::string>{},
                                       key);
      ASSERT_TRUE(r.success) << r.error;
    }
  }
  SorvaDev::DevServerOptions Options() {
    SorvaDev::DevServerOptions o;
    o.cdnRoot = cdn;
    o.log = [this](const std::string& line) {
      std::lock_guard lock(logMutex);
      log.push_back(line);
    };
    return o;
  }
  static std::string Curl(const std::string& args, int* rc = nullptr) {
    std::string out;
    int r = RunTool("curl -s " + args, &out);
    if (rc) *rc = r;
    return out;
  }
  static nlohmann::json Json(const std::string& text) { return nlohmann::json::parse(text, nullptr, false); }

  TempDir tmp;
  std::string cdn = tmp / "cdn";
  std::mutex logMutex;
  std::vector<std::string> log;
};

TEST_F(DevServerTest, SsoActionsLeadToTheTreeAndEachRequestLogsOneLine) {
  SorvaDev::DevServer server(Options());
  ASSERT_TRUE(server.Running()) << server.Error();
  auto ip = Json(Curl("-d '' -H 'Content-Type: text/html;charset=UTF-8' " + server.SsoBaseUrl() + "ssoGetIP"));
  EXPECT_EQ(ip["succ"], true);
  EXPECT_EQ(ip["ip"], "127.0.0.1");

  auto q = Json(Curl("'" + server.SsoBaseUrl() + "ssoGetCBundleUrl?ch=sorva_google&v=1.0.0&au_k=S3CRET&dev_id=d1'"));
  ASSERT_EQ(q["bd_url_list"], nlohmann::json::array({server.CdnBaseUrl()}));
  EXPECT_EQ(q["succ"], true);
  EXPECT_EQ(q["err"], 0);
  // The client's road: base without its slash + "/android/" + HybridID + tail.
  std::string root = server.BaseUrl() + "/cdn/android/hid/";
  EXPECT_EQ(Curl(root + "m -o " + tmp / "m"), "");
  EXPECT_EQ(ReadFile(tmp / "m"), ReadFile(cdn + "/android/hid/m"));
  std::string list = Curl(root + "patch/__list");
  // One line: the v1 blob's hash, its length, the patch's hash and length.
  EXPECT_EQ(list.substr(0, 32), SorvaHot::MD5Helper::Bytes2MD5(ReadFile(tmp / "pkg1/__svxh")));
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 1);
  std::string patchHash = list.substr(0, 32);
  Curl(root + "patch/" + patchHash + " -o " + tmp / "p");
  EXPECT_EQ(ReadFile(tmp / "p"), ReadFile(cdn + "/android/hid/patch/" + patchHash));
  EXPECT_EQ(Curl("-o /dev/null -w '%{http_code} %{size_download}' " + server.BaseUrl() + "/cdn/tester"),
            "200 65536");

  auto requests = server.Requests();
  std::vector<std::string> actions;
  for (const auto& r : requests) actions.push_back(r.action);
  EXPECT_EQ(actions, (std::vector<std::string>{"ssoGetIP", "ssoGetCBundleUrl", "cdn", "cdn", "cdn", "cdn"}));
  std::lock_guard lock(logMutex);
  ASSERT_EQ(log.size(), requests.size());
  EXPECT_NE(log[1].find("ssoGetCBundleUrl?ch=sorva_google&v=1.0.0&au_k=***&dev_id=d1 -> 200"), std::string::npos)
      << log[1];
  for (const auto& line : log) EXPECT_EQ(line.find("S3CRET"), std::string::npos) << line;
}

TEST_F(DevServerTest, ErrorReportsKeepTheirFieldsInOrder) {
  SorvaDev::DevServer server(Options());
  std::string reply = Curl("--data-urlencode ch=sorva_google --data-urlencode d_id=dev --data-urlencode 'e_t={\"e\":\"[HT-004] "
                           "read secondary m failed\",\"t\":1.5}' --data-urlencode t=0 --data-urlencode l_u= " +
                           server.SsoBaseUrl() + "ssoCBundleError");
  EXPECT_EQ(Json(reply)["succ"], true);
  auto reports = server.Reports();
  ASSERT_EQ(reports.size(), 1u);
  std::vector<std::string> keys;
  for (const auto& [k, v] : reports[0]) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"ch", "d_id", "e_t", "t", "l_u"}));
  EXPECT_EQ(reports[0][2].second, R"({"e":"[HT-004] read secondary m failed","t":1.5})");
  std::lock_guard lock(logMutex);
  EXPECT_NE(log.back().find("report: [HT-004] read secondary m failed"), std::string::npos) << log.back();
}

TEST_F(DevServerTest, SwitchesShowTheFailureCases) {
  {
    auto o = Options();
    o.serverClosed = true;
    o.closedAction = 3;
    o.closedErrT = 9;
    SorvaDev::DevServer server(o);
    auto q = Json(Curl(server.SsoBaseUrl() + "ssoGetCBundleUrl?ch=c\\&v=1"));
    EXPECT_EQ(q["succ"], false);
    EXPECT_EQ(q["err"], 214);
    EXPECT_EQ(q["action"], 3);
    EXPECT_EQ(q["err_t"], 9);
    EXPECT_FALSE(q.contains("bd_url_list"));
  }
  {
    auto o = Options();
    o.noPatch = true;
    SorvaDev::DevServer server(o);
    ASSERT_GT(fs::file_size(cdn + "/android/hid/patch/__list"), 0u);
    EXPECT_EQ(Curl("-w '%{http_code}' " + server.BaseUrl() + "/cdn/android/hid/patch/__list"), "200");
  }
  {
    auto o = Options();
    o.failFirstRoot = true;
    SorvaDev::DevServer server(o);
    auto roots = Json(Curl(server.SsoBaseUrl() + "ssoGetCBundleUrl"))["bd_url_list"];
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[1], server.CdnBaseUrl());
    std::string first = roots[0].get<std::string>();
    EXPECT_EQ(Curl("-o /dev/null -w '%{http_code}' " + first + "android/hid/m"), "503");
  }
  {
    auto o = Options();
    o.slowBytesPerSecond = 128 * 1024;
    SorvaDev::DevServer server(o);
    // 64 KiB at 128 KiB/s in 50 ms steps: at least nine steps.
    double seconds = std::stod(Curl("-o /dev/null -w '%{time_total}' " + server.BaseUrl() + "/cdn/tester"));
    EXPECT_GE(seconds, 0.4);
  }
}

TEST_F(DevServerTest, NothingOutsideTheTreeIsServed) {
  SorvaDev::DevServer server(Options());
  SorvaHotTest::WriteFile(tmp / "secret", {1, 2, 3});
  for (const char* path : {"/cdn/../secret", "/cdn/%2e%2e/secret", "/cdn/android/../../secret", "/cdn/android//hid/m",
                           "/cdn/", "/cdn/android", "/elsewhere"})
    EXPECT_EQ(Curl("--path-as-is -o /dev/null -w '%{http_code}' '" + server.BaseUrl() + path + "'"), "404") << path;
}

// Replies go out at once on every connection (no Nagle wait for the
// client's delayed ACK of the headers on a kept-alive connection), and Stop
// wakes a connection that its client keeps open instead of waiting out its
// keep-alive time (1 s; the bound is half of it).
TEST(DevServerConnections, AnswerAtOnceAndStopWithoutWaitingForIdleOnes) {
  SorvaDev::DevServerOptions options;
  options.log = [](const std::string&) {};
  SorvaDev::DevServer server(options);
  ASSERT_TRUE(server.Running());
  Testkit::RawConnection client(server.Port());
  ASSERT_TRUE(client.Connected());
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(client.Send("GET /sso/ssoGetIP HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    ASSERT_NE(client.Read("\"is_enc\":false}").find("\"succ\":true"), std::string::npos);
  }
  int accepted = 0, noDelay = 0;
  SorvaDev::ForEachAcceptedConnection(server.Port(), [&](int fd) {
    int on = 0;
    socklen_t len = sizeof on;
    ++accepted;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &len) == 0 && on) ++noDelay;
  });
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(noDelay, 1);
  const auto start = std::chrono::steady_clock::now();
  server.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST(DevServerExe, PrintsItsBasesLogsRequestsAndStopsOnCtrlC) {
  TempDir tmp;
  fs::create_directories(tmp / "cdn");
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  std::string exe = DEVSERVER_EXE, cdnArg = tmp / "cdn";
  std::vector<char*> argv{exe.data(), const_cast<char*>("--cdn"), cdnArg.data(), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  FILE* f = fdopen(out[0], "r");
  char line[512];
  ASSERT_TRUE(fgets(line, sizeof line, f));
  std::string first = line;
  ASSERT_EQ(first.rfind("devserver: SSO base http://127.0.0.1:", 0), 0u) << first;
  std::string sso = first.substr(first.find("http://"));
  sso.pop_back();
  ASSERT_TRUE(fgets(line, sizeof line, f));  // content-delivery base
  std::string reply;
  RunTool("curl -s -d '' " + sso + "ssoGetIP", &reply);
  bool answered = reply.find("\"succ\":true") != std::string::npos;
  if (!answered) kill(pid, SIGKILL);
  ASSERT_TRUE(answered) << reply;
  ASSERT_TRUE(fgets(line, sizeof line, f));
  EXPECT_NE(std::string(line).find("POST /sso/ssoGetIP -> 200"), std::string::npos) << line;
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(fgets(line, sizeof line, f));
  EXPECT_EQ(std::string(line), "devserver: stopped\n");
  fclose(f);
}

}  // namespace
