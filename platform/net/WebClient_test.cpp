#include "platform/net/WebClient.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include "platform/engine/MainThread.h"
#include "testkit/LoopbackCert.h"
#include "testkit/LoopbackServer.h"
#include "testkit/LoopbackWait.h"
#include "testkit/TrustedCert.h"

namespace Platform {
namespace {

using Testkit::LoopbackRoute;
using Testkit::LoopbackServer;
using Testkit::PumpMainThreadUntil;

std::string TempPath(const std::string& name) {
  return testing::TempDir() + "/sorva_web_" + std::to_string(getpid()) + "_" + name;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Collects completions as the main thread sees them.
struct Sink {
  std::vector<DownloadCompletedEventArgs> done;
  bool onMainThread = true;
  WebClient::CompletedHandler Handler() {
    return [this](const DownloadCompletedEventArgs& a) {
      onMainThread = onMainThread && MainThread::IsMainThread();
      done.push_back(a);
    };
  }
};

TEST(WebClient, StringDownloadCompletesOnTheMainThreadWithHeadersSent) {
  MainThread::MarkCurrent();
  LoopbackServer server;
  server.Route("/tester", {.body = "speed probe", .contentType = "text/plain"});
  Sink sink;
  WebClient client;
  client.DownloadStringCompleted = sink.Handler();
  EXPECT_TRUE(client.SetHeader("X-Probe", "1"));
  EXPECT_FALSE(client.SetHeader("X-Bad", "a\nb"));
  ASSERT_TRUE(client.DownloadStringAsync(server.Url("/tester")));
  EXPECT_TRUE(client.IsBusy());
  // Nothing is delivered until the main thread drains its queue.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(sink.done.empty());
  ASSERT_TRUE(PumpMainThreadUntil([&] { return !sink.done.empty(); }));
  EXPECT_TRUE(sink.onMainThread);
  const auto& a = sink.done[0];
  EXPECT_FALSE(a.Cancelled);
  EXPECT_FALSE(a.Error.has_value());
  EXPECT_EQ(a.Code, HttpResult::Success);
  EXPECT_EQ(a.Result, "speed probe");
  EXPECT_EQ(a.Address, server.Url("/tester"));
  EXPECT_FALSE(client.IsBusy());
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].Header("X-Probe"), "1");
  EXPECT_EQ(server.Requests()[0].Header("X-Bad"), "");
}

TEST(WebClient, GzipRequestedByHeaderArrivesAsSent) {
  LoopbackServer server;
  const std::string text = "{\"hello\":\"world\"}";
  server.Route("/z", {.body = text, .contentType = "application/json", .gzip = true});
  Sink sink;
  WebClient client;
  client.DownloadDataCompleted = sink.Handler();
  client.SetHeader("Accept-Encoding", "gzip");
  ASSERT_TRUE(client.DownloadDataAsync(server.Url("/z")));
  ASSERT_TRUE(PumpMainThreadUntil([&] { return !sink.done.empty(); }));
  // The client does not decode: the caller gets the gzip stream itself.
  EXPECT_EQ(sink.done[0].Result, Testkit::LoopbackGzip(text));
  EXPECT_EQ(sink.done[0].Result.substr(0, 2), "\x1f\x8b");
}

TEST(WebClient, ProgressIsCoalescedAndComesBeforeCompletion) {
  MainThread::MarkCurrent();
  LoopbackServer server;
  const uint64_t size = 2 * 1024 * 1024;
  server.Route("/big", {.dripBytes = 64 * 1024, .dripIntervalMs = 2, .generatedSize = size});
  std::vector<DownloadProgressChangedEventArgs> progress;
  bool progressAfterDone = false;
  Sink sink;
  WebClient client;
  client.DownloadProgressChanged = [&](const DownloadProgressChangedEventArgs& p) {
    if (!sink.done.empty()) progressAfterDone = true;
    progress.push_back(p);
  };
  client.DownloadDataCompleted = sink.Handler();
  ASSERT_TRUE(client.DownloadDataAsync(server.Url("/big")));
  int drains = 0;
  ASSERT_TRUE(PumpMainThreadUntil([&] {
    ++drains;
    return !sink.done.empty();
  }));
  ASSERT_FALSE(progress.empty());
  // At most one progress event is queued at a time, so never more than one per drain.
  EXPECT_LE(progress.size(), static_cast<size_t>(drains));
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i].BytesReceived, progress[i - 1].BytesReceived);
  for (const auto& p : progress) {
    EXPECT_EQ(p.TotalBytesToReceive, static_cast<int64_t>(size));
    EXPECT_LE(p.BytesReceived, size);
    EXPECT_EQ(p.ProgressPercentage, static_cast<int>(p.BytesReceived * 100 / size));
  }
  EXPECT_FALSE(progressAfterDone);
  EXPECT_EQ(sink.done[0].Result, LoopbackServer::GeneratedBody(size));
}

TEST(WebClient, UndrainedProgressCollapsesIntoOneEventWithTheLatestCounts) {
  MainThread::MarkCurrent();
  LoopbackServer server;
  const uint64_t size = 1024 * 1024;
  server.Route("/big", {.dripBytes = 16 * 1024, .dripIntervalMs = 1, .generatedSize = size});
  std::vector<DownloadProgressChangedEventArgs> progress;
  Sink sink;
  WebClient client;
  client.DownloadProgressChanged = [&](const DownloadProgressChangedEventArgs& p) { progress.push_back(p); };
  client.DownloadDataCompleted = sink.Handler();
  ASSERT_TRUE(client.DownloadDataAsync(server.Url("/big")));
  // No drain while the body arrives: one progress event stays queued and
  // the completion joins it.
  for (int i = 0; i < 20000 && MainThread::Pending() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(MainThread::Pending(), 2u);
  MainThread::Drain();
  ASSERT_EQ(progress.size(), 1u);
  EXPECT_EQ(progress[0].BytesReceived, size);
  EXPECT_EQ(progress[0].ProgressPercentage, 100);
  ASSERT_EQ(sink.done.size(), 1u);
  EXPECT_EQ(sink.done[0].Result.size(), size);
}

TEST(WebClient, FileDownloadWritesTheBodyAndRemovesItOnFailure) {
  LoopbackServer server;
  const uint64_t size = 3 * 1024 * 1024 + 17;
  server.Route("/h", {.generatedSize = size});
  server.Route("/missing", {.status = 404, .body = "error page"});
  std::string path = TempPath("blob.bin");
  Sink sink;
  WebClient client;
  client.DownloadFileCompleted = sink.Handler();
  ASSERT_TRUE(client.DownloadFileAsync(server.Url("/h"), path));
  ASSERT_TRUE(PumpMainThreadUntil([&] { return sink.done.size() == 1; }));
  EXPECT_EQ(sink.done[0].Code, HttpResult::Success);
  EXPECT_EQ(sink.done[0].FilePath, path);
  EXPECT_EQ(sink.done[0].Result, "");
  EXPECT_EQ(ReadFile(path), LoopbackServer::GeneratedBody(size));

  ASSERT_TRUE(client.DownloadFileAsync(server.Url("/missing"), path));
  ASSERT_TRUE(PumpMainThreadUntil([&] { return sink.done.size() == 2; }));
  EXPECT_EQ(sink.done[1].Code, HttpResult::ProtocolError);
  EXPECT_EQ(sink.done[1].StatusCode, 404);
  EXPECT_EQ(sink.done[1].Error.value_or(""), "HTTP/1.1 404 Not Found");
  EXPECT_FALSE(Exists(path));

  ASSERT_TRUE(client.DownloadFileAsync(server.Url("/h"), TempPath("no/such/folder/x")));
  ASSERT_TRUE(PumpMainThreadUntil([&] { return sink.done.size() == 3; }));
  EXPECT_EQ(sink.done[2].Code, HttpResult::DataProcessingError);
  EXPECT_NE(sink.done[2].Error.value_or("").find("Could not open file"), std::string::npos);
}

TEST(WebClient, CancelCompletesAsCancelledAndRemovesThePartialFile) {
  LoopbackServer server;
  server.Route("/stall", {.stall = true});
  std::string path = TempPath("partial.bin");
  Sink sink;
  WebClient client;
  client.DownloadStringCompleted = sink.Handler();
  client.DownloadFileCompleted = sink.Handler();
  ASSERT_TRUE(client.DownloadStringAsync(server.Url("/stall")));
  ASSERT_TRUE(client.DownloadFileAsync(server.Url("/stall"), path));
  ASSERT_TRUE(server.WaitForInFlight(2));
  client.CancelAsync();
  ASSERT_TRUE(PumpMainThreadUntil([&] { return sink.done.size() == 2; }));
  for (const auto& a : sink.done) {
    EXPECT_TRUE(a.Cancelled);
    EXPECT_TRUE(a.Error.has_value());
    EXPECT_EQ(a.Code, HttpResult::ConnectionError);
    EXPECT_EQ(a.Result, "");
  }
  EXPECT_FALSE(client.IsBusy());
  EXPECT_FALSE(Exists(path));
}

TEST(WebClient, CompletionForAGoneOwnerIsDropped) {
  LoopbackServer server;
  server.Route("/late", {.body = "too late", .hold = true});
  auto calls = std::make_shared<int>(0);
  struct Owner {
    std::string field;
  };
  auto owner = std::make_shared<Owner>();
  Owner* raw = owner.get();
  {
    WebClient client;
    client.SetOwner(owner);
    client.DownloadStringCompleted = [calls, raw](const DownloadCompletedEventArgs& a) {
      ++*calls;
      raw->field = a.Result;  // would write into freed memory if it ran
    };
    client.DownloadProgressChanged = [calls, raw](const DownloadProgressChangedEventArgs&) {
      ++*calls;
      raw->field = "progress";
    };
    ASSERT_TRUE(client.DownloadStringAsync(server.Url("/late")));
  }
  ASSERT_TRUE(server.WaitForInFlight(1));
  owner.reset();
  server.OpenGate();
  // The server's answer and the drop both happen; the handler never runs.
  ASSERT_TRUE(PumpMainThreadUntil([&] { return server.InFlight() == 0 && MainThread::Pending() == 0; }));
  for (int i = 0; i < 20; ++i) {
    MainThread::Drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(*calls, 0);
}

TEST(WebClient, ReleasingTheClientDoesNotCancel) {
  LoopbackServer server;
  server.Route("/tester", {.body = "x", .hold = true});
  Sink sink;
  {
    WebClient client;
    client.DownloadStringCompleted = sink.Handler();
    ASSERT_TRUE(client.DownloadStringAsync(server.Url("/tester")));
  }
  ASSERT_TRUE(server.WaitForInFlight(1));
  server.OpenGate();
  ASSERT_TRUE(PumpMainThreadUntil([&] { return !sink.done.empty(); }));
  EXPECT_EQ(sink.done[0].Code, HttpResult::Success);
  EXPECT_EQ(sink.done[0].Result, "x");
}

TEST(WebClient, RefusesBadUrlsAtOnceWithoutAnEvent) {
  Sink sink;
  WebClient client;
  client.DownloadStringCompleted = sink.Handler();
  client.DownloadFileCompleted = sink.Handler();
  for (const char* url : {"", "not a url", "/tester", "file:///etc/hostname", "ftp://127.0.0.1/x"}) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(client.DownloadStringAsync(url));
    EXPECT_NE(client.LastError().find("Invalid URL"), std::string::npos) << client.LastError();
  }
  EXPECT_FALSE(client.DownloadFileAsync("http://127.0.0.1:1/x", ""));
  EXPECT_FALSE(client.IsBusy());
  MainThread::Drain();
  EXPECT_TRUE(sink.done.empty());
}

TEST(WebClient, ErrorsArriveAsCompletions) {
  auto cert = Testkit::LoopbackCert::SelfSigned();
  LoopbackServer tls(cert);
  tls.Route("/m", {.body = "manifest"});
  LoopbackServer plain;
  plain.Route("/big", {.body = std::string(1000, 'a')});
  Sink sink;
  WebClient client;
  client.DownloadDataCompleted = sink.Handler();
  client.SetMaxBodySize(999);
  ASSERT_TRUE(client.DownloadDataAsync(tls.Url("/m")));
  ASSERT_TRUE(client.DownloadDataAsync(plain.Url("/big")));
  ASSERT_TRUE(PumpMainThreadUntil([&] { return sink.done.size() == 2; }));
  for (const auto& a : sink.done) {
    EXPECT_FALSE(a.Cancelled);
    EXPECT_EQ(a.Result, "");
    if (a.Address == tls.Url("/m")) {
      EXPECT_EQ(a.Code, HttpResult::ConnectionError);
      EXPECT_NE(a.Error.value_or("").find("certificate"), std::string::npos) << a.Error.value_or("");
    } else {
      EXPECT_EQ(a.Code, HttpResult::DataProcessingError);
      EXPECT_NE(a.Error.value_or("").find("size limit"), std::string::npos);
    }
  }
}

// The web client's side of the host check: trusted certificate, right name
// works; the same server by another name is refused.
TEST(WebClient, TrustedCertificateForAnotherHostIsRefused) {
  auto cert = Testkit::LoopbackCert::SelfSigned();
  ASSERT_TRUE(cert.Valid());
  auto outcome = Testkit::RunTrustingCert(cert, [&] {
    LoopbackServer server(cert);
    server.Route("/m", {.body = "manifest"});
    const std::string other = "https://localhost:" + std::to_string(server.Port()) + "/m";
    Sink sink;
    WebClient client;
    client.DownloadDataCompleted = sink.Handler();
    if (!client.DownloadDataAsync(server.Url("/m")) || !PumpMainThreadUntil([&] { return sink.done.size() == 1; }))
      return 1;
    if (!client.DownloadDataAsync(other) || !PumpMainThreadUntil([&] { return sink.done.size() == 2; })) return 2;
    const auto& good = sink.done[0];
    const auto& bad = sink.done[1];
    if (good.Code != HttpResult::Success || good.Result != "manifest") {
      std::fprintf(stderr, "trusted download failed: %s\n", good.Error.value_or("").c_str());
      return 3;
    }
    if (bad.Code != HttpResult::ConnectionError || bad.Result != "" ||
        bad.Error.value_or("").find("localhost") == std::string::npos) {
      std::fprintf(stderr, "wrong host name not refused: %s\n", bad.Error.value_or("").c_str());
      return 4;
    }
    return 0;
  });
  if (!outcome.skipped.empty()) GTEST_SKIP() << outcome.skipped;
  EXPECT_EQ(outcome.code, 0);
}

}  // namespace
}  // namespace Platform

namespace Platform {
namespace {

// A process that exits with transfers still running stops the I/O thread
// cleanly: no crash, no hang, no late event into torn-down state.
TEST(WebClientDeathTest, ExitWithDownloadsInFlightIsClean) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child is a fresh run of this binary; it names the file after us.
  auto partial = [](pid_t parent) { return testing::TempDir() + "/sorva_web_exit_" + std::to_string(parent); };
  EXPECT_EXIT(
      {
        auto* server = new LoopbackServer();  // left running on purpose: exit happens mid-transfer
        server->Route("/stall", {.stall = true});
        static WebClient client;
        client.DownloadStringCompleted = [](const DownloadCompletedEventArgs&) { std::abort(); };
        client.DownloadStringAsync(server->Url("/stall"));
        client.DownloadFileAsync(server->Url("/stall"), partial(getppid()));
        if (!server->WaitForInFlight(2)) std::_Exit(3);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_FALSE(Exists(partial(getpid())));
}

}  // namespace
}  // namespace Platform
