// The kit's scripted routes as the curl tool sees them, so tests built on the
// kit stand on behaviour checked by a client we did not write.
#include "testkit/LoopbackServer.h"
#include "testkit/LoopbackWait.h"
#include "testkit/RawConnection.h"
#include "testkit/ShellCommand.h"
#include "testkit/TempFolder.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <set>
#include <thread>

namespace Testkit {
namespace {

bool HaveCurl() { return std::system("curl --version > /dev/null 2>&1") == 0; }

struct CurlCase {
  const char* name;
  LoopbackRoute route;
  const char* curlArgs;
  std::string expectBody;
  const char* expectCode;  // curl's %{http_code}
};

TEST(LoopbackServer, RoutesBehaveAsScriptedForCurl) {
  if (!HaveCurl()) GTEST_SKIP() << "curl not installed";
  LoopbackServer server;
  ASSERT_TRUE(server.Running());
  server.Route("/target", {.body = "arrived"});
  const std::string text(5000, 'x');
  const CurlCase cases[] = {
      {"plain", {.body = "hello", .contentType = "text/plain"}, "", "hello", "200"},
      {"status", {.status = 503, .body = "busy"}, "", "busy", "503"},
      {"gzip", {.body = text, .contentType = "text/plain", .gzip = true}, "--compressed", text, "200"},
      {"gzip-not-asked", {.body = text, .contentType = "text/plain", .gzip = true}, "", text, "200"},
      {"redirect", {.redirectTo = "/target"}, "-L", "arrived", "200"},
      {"redirect-301", {.status = 301, .redirectTo = "/target"}, "", "", "301"},
      {"drip", {.dripBytes = 7, .dripIntervalMs = 1, .generatedSize = 100}, "", LoopbackServer::GeneratedBody(100), "200"},
      {"chunked", {.body = text, .chunked = true}, "", text, "200"},
      {"generated", {.generatedSize = 3u << 20}, "", LoopbackServer::GeneratedBody(3u << 20), "200"},
      {"delay", {.body = "late", .delayMs = 20}, "", "late", "200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = std::string("/") + c.name;
    server.Route(path, c.route);
    std::string out = TempRoot() + "/loopback_" + std::to_string(getpid()) + "_" + c.name;
    int status = -1;
    std::string code = Shell("curl -s " + std::string(c.curlArgs) + " -o " + out + " -w '%{http_code}' " + server.Url(path),
                           &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(code, c.expectCode);
    std::string body = Shell("cat " + out, &status);
    EXPECT_EQ(body, c.expectBody);
    if (c.route.redirectTo.empty() && std::string_view(c.curlArgs) != "--compressed") {
      // Counted just after each write returns, so maybe a moment after curl is done.
      EXPECT_TRUE(WallUntil([&] { return server.SentBytes(path) == body.size(); })) << server.SentBytes(path);
    }
    std::remove(out.c_str());
  }
  int status = -1;
  EXPECT_EQ(Shell("curl -s -o /dev/null -w '%{http_code}' " + server.Url("/unknown"), &status), "404");
}

TEST(LoopbackServer, LogsEveryRequest) {
  if (!HaveCurl()) GTEST_SKIP() << "curl not installed";
  LoopbackServer server;
  server.Route("/post", {.body = "ok"});
  int status = -1;
  Shell("curl -s -o /dev/null -H 'X-One: 1' -d 'a=1&b=%20' '" + server.Url("/post?q=2") + "'", &status);
  Shell("curl -s -o /dev/null " + server.Url("/nothing"), &status);
  auto log = server.Requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].method, "POST");
  EXPECT_EQ(log[0].path, "/post");
  EXPECT_EQ(log[0].target, "/post?q=2");
  EXPECT_EQ(log[0].body, "a=1&b=%20");
  EXPECT_EQ(log[0].Header("x-one"), "1");
  std::multiset<std::pair<std::string, std::string>> params(log[0].params.begin(), log[0].params.end());
  EXPECT_EQ(params, (std::multiset<std::pair<std::string, std::string>>{{"a", "1"}, {"b", " "}, {"q", "2"}}));
  EXPECT_EQ(log[1].path, "/nothing");
  EXPECT_EQ(server.Count("/post"), 1u);
}

TEST(LoopbackServer, StallsAndGatesHoldUntilReleased) {
  LoopbackServer server;
  server.Route("/stall", {.stall = true});
  server.Route("/held", {.body = "go", .hold = true});
  if (!HaveCurl()) GTEST_SKIP() << "curl not installed";
  std::string cmd = "curl -s -o /dev/null " + server.Url("/stall") + " & curl -s -o /dev/null " + server.Url("/held") +
                    " & wait";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(server.WaitForInFlight(2));
  EXPECT_EQ(server.InFlight(), 2);
  server.OpenGate();
  server.ReleaseStalls();
  ::pclose(p);
  EXPECT_EQ(server.InFlight(), 0);
  EXPECT_EQ(server.MaxInFlight(), 2);
}

// A client whose first request comes late (a loaded machine, a thread not
// scheduled for a while) still gets its answer: the server waits a few
// seconds for it, not one.
TEST(LoopbackServer, AConnectionWhoseFirstRequestComesLateIsAnswered) {
  LoopbackServer server;
  server.Route("/late", {.body = "still here"});
  RawConnection client(server.Port());
  ASSERT_TRUE(client.Connected());
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_TRUE(client.Send("GET /late HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  const std::string reply = client.Read("still here");
  EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
  EXPECT_NE(reply.find("still here"), std::string::npos) << reply;
}

// Stopping does not wait out the keep-alive time of a connection the client
// keeps open.
TEST(LoopbackServer, StopDoesNotWaitForAnIdleKeptAliveConnection) {
  LoopbackServer server;
  server.Route("/one", {.body = "one"});
  RawConnection client(server.Port());
  ASSERT_TRUE(client.Connected());
  ASSERT_TRUE(client.Send("GET /one HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  ASSERT_NE(client.Read("one").find("one"), std::string::npos);
  const auto start = std::chrono::steady_clock::now();
  server.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

}  // namespace
}  // namespace Testkit
