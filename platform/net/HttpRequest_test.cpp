/*
 * Runs real requests against a loopback server and checks both what the client reports and what
 * the server saw. A typical test sets up routes, builds a request, sends it, polls with WaitDone
 * and then reads result, error and body; the server's log and counters show the other side. Routes
 * that stall, drip or hold their answer keep a request running long enough to abort it, watch its
 * progress or count connections. Tests of file URLs add temporary files, and the test of malformed
 * URLs needs no server at all.
 */
#include "platform/net/HttpRequest.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "platform/engine/ThreadPool.h"
#include "platform/net/HttpEngine.h"
#include "testkit/LoopbackCert.h"
#include "testkit/LoopbackServer.h"
#include "testkit/TrustedCert.h"

namespace Platform {
namespace {

using Testkit::LoopbackRoute;
using Testkit::LoopbackServer;

// Polls like a frame-stepped routine would; the bound only stops a hang.
bool WaitDone(const HttpRequest& r) {
  // Sleeps at least 1 ms a round, so it gives up after 20 seconds or somewhat more; the return
  // value tells a finished request from one that ran out of rounds.
  for (int i = 0; i < 20000 && !r.isDone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return r.isDone();
}

std::string TempPath(const std::string& name) {
  // The process id keeps test processes running side by side from using each other's files.
  return testing::TempDir() + "/sorva_net_" + std::to_string(getpid()) + "_" + name;
}

// One row of the table below: the route to serve, the cap to set and what the client must report.
// A maxBody of 0 leaves the cap untouched.
struct OutcomeCase {
  const char* name;
  LoopbackRoute route;
  uint64_t maxBody;
  HttpResult result;
  long status;
  const char* body;   // expected text()
  const char* error;  // fragment of error(), "" for none
};

// Each row is served under a path made from its name, so "ok" becomes /ok. The three cap rows mark
// the boundary: a body of 4 bytes passes a cap of 4, while 10 bytes fail it both with an announced
// length and chunked, where no length is known beforehand.
TEST(HttpRequest, ResultCodesMatchWhatTheServerDid) {
  LoopbackServer server;
  ASSERT_TRUE(server.Running());
  server.Route("/final", {.body = "landed"});
  const OutcomeCase cases[] = {
      {"ok", {.body = "hello"}, 0, HttpResult::Success, 200, "hello", ""},
      {"empty", {.body = ""}, 0, HttpResult::Success, 200, "", ""},
      {"not-found", {.status = 404, .body = "nope"}, 0, HttpResult::ProtocolError, 404, "nope", "HTTP/1.1 404 Not Found"},
      {"server-error", {.status = 500, .body = "boom"}, 0, HttpResult::ProtocolError, 500, "boom", "500"},
      {"redirect", {.redirectTo = "/final"}, 0, HttpResult::Success, 200, "landed", ""},
      {"cap-by-length", {.body = "0123456789"}, 4, HttpResult::DataProcessingError, 200, "", "size limit"},
      {"cap-chunked", {.body = "0123456789", .chunked = true}, 4, HttpResult::DataProcessingError, 200, "", "size limit"},
      {"cap-exact", {.body = "0123"}, 4, HttpResult::Success, 200, "0123", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = std::string("/") + c.name;
    server.Route(path, c.route);
    HttpRequest r = HttpRequest::Get(server.Url(path));
    if (c.maxBody) r.SetMaxBodySize(c.maxBody);
    // Before Send the result already reads InProgress, because it depends on done alone.
    EXPECT_EQ(r.result(), HttpResult::InProgress);
    ASSERT_TRUE(r.Send());
    ASSERT_TRUE(WaitDone(r));
    EXPECT_EQ(r.result(), c.result);
    EXPECT_EQ(r.responseCode(), c.status);
    // How much of an oversized body was received or kept is left open, so text and byte count are
    // compared for the other rows only.
    if (c.result != HttpResult::DataProcessingError) {
      EXPECT_EQ(r.text(), c.body);
      // For the redirect this is the 6 bytes of "landed", the body of the final response.
      EXPECT_EQ(r.downloadedBytes(), std::string(c.body).size());
    }
    if (*c.error) EXPECT_NE(r.error().find(c.error), std::string::npos) << r.error();
    else EXPECT_EQ(r.error(), "");
  }
  // One hit on each path shows that the redirect was followed once and nothing was fetched twice.
  EXPECT_EQ(server.Count("/redirect"), 1u);
  EXPECT_EQ(server.Count("/final"), 1u);
}

// Checks that the callback runs once, off the calling thread, with the results readable through
// the handle it is given. The callbacks capture locals by reference, so they must have finished
// before the test returns.
TEST(HttpRequest, CompletionCallbackRunsOnAPoolThread) {
  LoopbackServer server;
  server.Route("/ssoGetIP", {.body = "{}"});
  server.Route("/stall", {.stall = true});
  std::atomic<int> calls{0};
  std::atomic<bool> offCaller{false};
  std::atomic<int> result{-1};
  std::string body;
  auto caller = std::this_thread::get_id();
  HttpRequest r = HttpRequest::Post(server.Url("/ssoGetIP"), "", "text/html;charset=UTF-8");
  r.OnCompleted([&](const HttpRequest& done) {
    body = done.text();
    offCaller = std::this_thread::get_id() != caller;
    result = static_cast<int>(done.result());
    // Counted last: the loop below waits for this atomic, so once it is nonzero the plain string
    // body has been written and can be read by the test thread.
    ++calls;
  });
  ASSERT_TRUE(r.Send());
  // A dropped request is aborted and never calls back.
  {
    HttpRequest dropped = HttpRequest::Get(server.Url("/stall"));
    // Adds 100 rather than 1, so a stray call from the dropped request would show up as 101
    // instead of passing for the expected one.
    dropped.OnCompleted([&](const HttpRequest&) { calls += 100; });
    ASSERT_TRUE(dropped.Send());
    ASSERT_TRUE(server.WaitForInFlight(1));
  }
  for (int i = 0; i < 20000 && calls.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Lets queued pool work finish first, so a late extra callback is counted before the checks read
  // the total.
  ThreadPool::WaitIdle();
  EXPECT_EQ(calls.load(), 1);
  EXPECT_TRUE(offCaller.load());
  EXPECT_EQ(result.load(), static_cast<int>(HttpResult::Success));
  EXPECT_EQ(body, "{}");
}

TEST(HttpRequest, RefusedConnectionIsConnectionError) {
  std::string url;
  {
    // The server lives only in this block, so the request goes to a port it no longer serves. Send
    // still returns true, since the URL itself is well formed; the failure arrives later as the
    // outcome, with status 0 because no response came.
    LoopbackServer gone;
    url = gone.Url("/x");
  }
  HttpRequest r = HttpRequest::Get(url);
  ASSERT_TRUE(r.Send());
  ASSERT_TRUE(WaitDone(r));
  EXPECT_EQ(r.result(), HttpResult::ConnectionError);
  EXPECT_FALSE(r.error().empty());
  EXPECT_EQ(r.responseCode(), 0);
}

TEST(HttpRequest, TimeoutEndsAStalledRequest) {
  LoopbackServer server;
  server.Route("/stall", {.stall = true});
  HttpRequest r = HttpRequest::Get(server.Url("/stall"));
  // The route never answers, so the one-second limit on the whole request is what ends it. The
  // outcome is a ConnectionError, told apart from other connection failures by its text.
  r.SetTimeout(1);
  ASSERT_TRUE(r.Send());
  ASSERT_TRUE(WaitDone(r));
  EXPECT_EQ(r.result(), HttpResult::ConnectionError);
  EXPECT_EQ(r.error(), "Request timeout");
}

// Covers both paths through Abort: on a request already running, called from a second thread, and
// on one not sent yet.
TEST(HttpRequest, AbortFromAnotherThread) {
  LoopbackServer server;
  server.Route("/stall", {.stall = true});
  HttpRequest r = HttpRequest::Get(server.Url("/stall"));
  ASSERT_TRUE(r.Send());
  std::thread watchdog([&] {
    // Waits until the request has reached the server, so that the abort hits a running transfer. A
    // failed ASSERT here leaves only the lambda; the abort is then skipped and the WaitDone check
    // below reports it.
    ASSERT_TRUE(server.WaitForInFlight(1));
    r.Abort();
  });
  watchdog.join();
  ASSERT_TRUE(WaitDone(r));
  EXPECT_EQ(r.result(), HttpResult::ConnectionError);
  EXPECT_EQ(r.error(), "Request aborted");

  HttpRequest early = HttpRequest::Get(server.Url("/stall"));
  // Nothing is handed to the engine yet, so this only raises the abort flag. Send then starts the
  // transfer as usual, and it finishes as aborted even though the route would stall.
  early.Abort();
  early.Send();
  ASSERT_TRUE(WaitDone(early));
  EXPECT_EQ(early.error(), "Request aborted");
}

TEST(HttpRequest, DroppingTheLastHandleAbortsAndFreesTheConnection) {
  ASSERT_TRUE(HttpEngine::SetMaxConnectionsPerHost(1));
  LoopbackServer server;
  server.Route("/stall", {.stall = true});
  server.Route("/ok", {.body = "ok"});
  {
    HttpRequest stalled = HttpRequest::Get(server.Url("/stall"));
    ASSERT_TRUE(stalled.Send());
    // Makes sure the stalled request occupies the single connection before the end of the block
    // drops its only handle.
    ASSERT_TRUE(server.WaitForInFlight(1));
  }
  // With one connection per host, this only gets through if the dropped
  // request really gave its connection up.
  HttpRequest next = HttpRequest::Get(server.Url("/ok"));
  ASSERT_TRUE(next.Send());
  ASSERT_TRUE(WaitDone(next));
  EXPECT_EQ(next.result(), HttpResult::Success);
}

TEST(HttpRequest, FormPostSendsFieldsInOrder) {
  LoopbackServer server;
  server.Route("/form", {.body = "thanks"});
  WebForm form;
  form.AddField("ch", "sorva_google");
  // The value holds the form's own separators, & and =, as well as quotes, braces and a space.
  // Left unescaped, the & would end the field early and start another one.
  form.AddField("e_t", R"({"d":"2024-03-05 07-08-09-012","e":"a&b=c"})");
  form.AddField("l_u", "");
  form.AddField("t", "0");
  HttpRequest r = HttpRequest::Post(server.Url("/form"), form);
  ASSERT_TRUE(r.Send());
  ASSERT_TRUE(WaitDone(r));
  ASSERT_EQ(r.result(), HttpResult::Success);
  EXPECT_EQ(r.text(), "thanks");
  auto log = server.Requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].method, "POST");
  EXPECT_EQ(log[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  // The order is checked here on the raw body. A space becomes %20 and not a plus sign, & becomes
  // %26 and = becomes %3D, while hyphens and underscores stay as they are; an empty value still
  // sends its name, as in "l_u=".
  EXPECT_EQ(log[0].body,
            "ch=sorva_google&e_t=%7B%22d%22%3A%222024-03-05%2007-08-09-012%22%2C%22e%22%3A%22a%26b%3Dc%22%7D&l_u=&t=0");
  // The server's own form parser gets every value back.
  std::multiset<std::pair<std::string, std::string>> got(log[0].params.begin(), log[0].params.end());
  std::multiset<std::pair<std::string, std::string>> want(form.Fields().begin(), form.Fields().end());
  EXPECT_EQ(got, want);
}

TEST(HttpRequest, EmptyPostWithCustomContentTypeAndAccept) {
  LoopbackServer server;
  server.Route("/ssoGetIP", {.body = R"({"succ":true})", .contentType = "application/json"});
  HttpRequest r = HttpRequest::Post(server.Url("/ssoGetIP"), "", "text/html;charset=UTF-8");
  EXPECT_TRUE(r.SetRequestHeader("Accept", "*/*"));
  // With the line break let through, the rest of the value would become a header line of its own.
  // The refusal leaves the request usable, and the log below shows that no such header was sent.
  EXPECT_FALSE(r.SetRequestHeader("X-Evil", "a\r\nInjected: 1"));
  EXPECT_FALSE(r.SetRequestHeader("Bad Name", "v"));
  ASSERT_TRUE(r.Send());
  // Headers are fixed once the request is sent, so even a well-formed one is refused.
  EXPECT_FALSE(r.SetRequestHeader("Late", "v"));
  ASSERT_TRUE(WaitDone(r));
  ASSERT_EQ(r.result(), HttpResult::Success);
  EXPECT_EQ(r.text(), R"({"succ":true})");
  auto log = server.Requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].method, "POST");
  EXPECT_EQ(log[0].body, "");
  EXPECT_EQ(log[0].Header("Content-Type"), "text/html;charset=UTF-8");
  EXPECT_EQ(log[0].Header("Accept"), "*/*");
  // An empty POST still has to state its length, so that the server knows no body follows.
  EXPECT_EQ(log[0].Header("Content-Length"), "0");
  EXPECT_EQ(log[0].Header("Injected"), "");
  // libcurl can add an "Expect: 100-continue" header to a POST by itself; none may appear here.
  EXPECT_EQ(log[0].Header("Expect"), "");
}

TEST(HttpRequest, UrlsThatAreNotAbsoluteFailAtOnce) {
  // Covers a missing scheme, schemes that are not accepted, a missing host, too few slashes and a
  // space in the host name.
  const char* bad[] = {"",
                       "relative/path",
                       "/absolute/path",
                       "127.0.0.1:8080/x",
                       "ftp://127.0.0.1/x",
                       "gopher://127.0.0.1/x",
                       "http://",
                       "http:///nohost",
                       "http:/onlyone",
                       "file:relative",
                       "https://exa mple.com/",
                       "javascript:alert(1)"};
  for (const char* url : bad) {
    SCOPED_TRACE(url);
    HttpRequest r = HttpRequest::Get(url);
    EXPECT_FALSE(r.Send());
    // No WaitDone is needed: Send checks the URL on the calling thread and has stored the outcome
    // by the time it returns false.
    EXPECT_TRUE(r.isDone());
    EXPECT_EQ(r.result(), HttpResult::ConnectionError);
    EXPECT_NE(r.error().find("Invalid URL"), std::string::npos) << r.error();
  }
  // file:// is for reading only.
  HttpRequest post = HttpRequest::Post("file:///tmp/x", "a", "text/plain");
  EXPECT_FALSE(post.Send());
  EXPECT_NE(post.error().find("Invalid URL"), std::string::npos);
}

TEST(HttpRequest, FileUrlReadsThePackageFolder) {
  std::string path = TempPath("pkg_file.bin");
  // The length is passed because the content has a zero byte after "pack"; without it the string
  // would stop at 4 bytes. Together with the 0xff at the end it shows that the body is carried as
  // raw bytes, not as text.
  std::string content("pack\0age\xff", 9);
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // request reads it.
  std::ofstream(path, std::ios::binary) << content;
  HttpRequest r = HttpRequest::Get("file://" + path);
  ASSERT_TRUE(r.Send());
  ASSERT_TRUE(WaitDone(r));
  EXPECT_EQ(r.result(), HttpResult::Success);
  EXPECT_EQ(r.text(), content);
  std::remove(path.c_str());

  HttpRequest missing = HttpRequest::Get("file://" + path);
  // The URL is still well formed after the file was removed, so Send succeeds and the missing file
  // is reported by the transfer.
  ASSERT_TRUE(missing.Send());
  ASSERT_TRUE(WaitDone(missing));
  EXPECT_EQ(missing.result(), HttpResult::ConnectionError);
  EXPECT_EQ(missing.text(), "");
}

// A GET may read a file URL given by the caller, so this shows that the permission does not extend
// to a redirect target. Send accepts the http URL, and the refusal comes once the server has
// answered.
TEST(HttpRequest, RedirectIntoAFileUrlIsRefused) {
  std::string path = TempPath("secret.txt");
  std::ofstream(path) << "secret";
  LoopbackServer server;
  server.Route("/evil", {.redirectTo = "file://" + path});
  HttpRequest r = HttpRequest::Get(server.Url("/evil"));
  ASSERT_TRUE(r.Send());
  ASSERT_TRUE(WaitDone(r));
  EXPECT_EQ(r.result(), HttpResult::ConnectionError);
  EXPECT_EQ(r.text().find("secret"), std::string::npos);
  std::remove(path.c_str());
}

TEST(HttpRequest, BytesAreCountedWhileTheBodyArrives) {
  LoopbackServer server;
  const uint64_t size = 512 * 1024;
  // 512 KiB in pieces of 16 KiB are 32 pieces, and at 10 ms apart they take about 320 ms, long
  // enough for a poll every millisecond to catch a count between 0 and the full size.
  server.Route("/drip", {.dripBytes = 16 * 1024, .dripIntervalMs = 10, .generatedSize = size});
  HttpRequest r = HttpRequest::Get(server.Url("/drip"));
  // Well above the drip's pace of roughly 1.6 MiB a second, so the server and not the cap sets the
  // speed.
  r.SetMaxRecvSpeed(8 * 1024 * 1024);
  ASSERT_TRUE(r.Send());
  bool sawPartial = false;
  for (int i = 0; i < 20000 && !r.isDone(); ++i) {
    uint64_t n = r.downloadedBytes();
    if (n > 0 && n < size) sawPartial = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(r.isDone());
  EXPECT_TRUE(sawPartial);
  EXPECT_EQ(r.result(), HttpResult::Success);
  EXPECT_EQ(r.downloadedBytes(), size);
  EXPECT_EQ(r.text(), LoopbackServer::GeneratedBody(size));
}

// The cap holds over every second after the first, whatever the server's
// speed, and the pauses it makes are no stall: with a stall limit of 1 KiB/s
// for 1 s, bodies of about 3 s come through whole. Bytes are
// counted between two samples taken as closely as the machine allows; a
// late sample only widens its window, so load cannot fail the bound.
TEST(HttpRequest, RateCapHoldsOverEverySecondAndItsPausesAreNoStall) {
  LoopbackServer server;
  using Clock = std::chrono::steady_clock;
  // Cap in bytes per second and body size: 128 KiB/s for 384 KiB, 1 MiB/s for 3 MiB and 4 MiB/s
  // for 10 MiB.
  struct Case {
    int64_t cap;
    uint64_t size;
  } cases[] = {{128 << 10, 384 << 10}, {1 << 20, 3 << 20}, {4 << 20, 10 << 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cap);
    const std::string path = "/capped" + std::to_string(c.cap);
    server.Route(path, {.generatedSize = c.size});
    HttpRequest r = HttpRequest::Get(server.Url(path));
    r.SetMaxRecvSpeed(c.cap);
    r.SetStallLimit(1024, 1);
    // The byte count was read somewhere between the two times, so they bracket the moment it was
    // true.
    struct Sample {
      Clock::time_point before, after;
      uint64_t bytes;
    };
    std::vector<Sample> samples;
    const auto sent = Clock::now();
    ASSERT_TRUE(r.Send());
    const auto bound = sent + std::chrono::seconds(60);
    while (!r.isDone() && Clock::now() < bound) {
      Sample s;
      s.before = Clock::now();
      s.bytes = r.downloadedBytes();
      s.after = Clock::now();
      samples.push_back(s);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(r.isDone());
    const double elapsed = std::chrono::duration<double>(Clock::now() - sent).count();
    ASSERT_EQ(r.result(), HttpResult::Success) << r.error();
    // A plain comparison in EXPECT_TRUE keeps a mismatch from printing megabytes of body.
    EXPECT_TRUE(r.text() == LoopbackServer::GeneratedBody(c.size));
    // The whole body: one second's worth at once at most, the rest at the cap.
    EXPECT_GE(elapsed, static_cast<double>(c.size - c.cap) / (static_cast<double>(c.cap) * 1.1));
    // Every second after the first, which starts with the first byte.
    size_t first = 0;
    while (first < samples.size() && samples[first].bytes == 0) ++first;
    // The transfer ended before a sample caught a byte, so there is no window to measure.
    if (first == samples.size()) continue;
    const auto settled = samples[first].after + std::chrono::seconds(1);
    double worst = 0;
    size_t j = first;
    for (size_t i = first; i < samples.size(); ++i) {
      if (samples[i].before < settled) continue;
      // Moves j to the first sample that closes a window of at least one second from sample i.
      // Window starts only move forward, so j never has to go back and the search stays linear.
      for (j = std::max(j, i); j < samples.size() && samples[j].after - samples[i].before < std::chrono::seconds(1);) ++j;
      // Longer windows are checked too, but only every 50th end point, which keeps the work small.
      for (size_t k = j; k < samples.size(); k += 50) {
        // Measured from before the first reading to after the second, the longest span the two
        // counts can cover, so the computed rate can come out too low but not too high.
        const double seconds = std::chrono::duration<double>(samples[k].after - samples[i].before).count();
        worst = std::max(worst, static_cast<double>(samples[k].bytes - samples[i].bytes) / seconds);
      }
    }
    EXPECT_LE(worst, static_cast<double>(c.cap) * 1.1);
  }
}

// A body kept as bytes is handed over once, whatever the status; text()
// stays empty.
TEST(HttpRequest, BytesBodyIsHandedOverOnce) {
  LoopbackServer server;
  server.Route("/ok", {.generatedSize = 100000, .chunked = true});
  server.Route("/gone", {.status = 404, .body = "nope"});
  // The first body is chunked and comes without an announced length; the second belongs to an
  // error status, which must not keep its bytes from the caller.
  const std::pair<const char*, std::string> cases[] = {{"/ok", LoopbackServer::GeneratedBody(100000)},
                                                       {"/gone", "nope"}};
  for (const auto& [path, body] : cases) {
    HttpRequest r = HttpRequest::Get(server.Url(path));
    r.KeepBodyAsBytes();
    EXPECT_TRUE(r.TakeBytes().empty());  // nothing before it is done
    ASSERT_TRUE(r.Send());
    ASSERT_TRUE(WaitDone(r));
    EXPECT_EQ(r.text(), "") << path;
    const std::vector<uint8_t> bytes = r.TakeBytes();
    EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == body) << path;
    EXPECT_TRUE(r.TakeBytes().empty()) << path;
  }
}

// Below the stall limit's rate the cap's own pauses would look like a stall;
// they are not counted: 2 KiB at 512 B/s (two 1 KiB pieces, 2 s apart)
// against a limit of 2 KiB/s for 1 s.
TEST(HttpRequest, PausesOfTheRateCapAreNoStall) {
  LoopbackServer server;
  server.Route("/slow", {.generatedSize = 2048});
  HttpRequest r = HttpRequest::Get(server.Url("/slow"));
  // A quarter of the stall limit's rate: if the pauses were counted, the request would end with
  // "Request timeout" instead of Success.
  r.SetMaxRecvSpeed(512);
  r.SetStallLimit(2048, 1);
  ASSERT_TRUE(r.Send());
  ASSERT_TRUE(WaitDone(r));
  EXPECT_EQ(r.result(), HttpResult::Success) << r.error();
  EXPECT_TRUE(r.text() == LoopbackServer::GeneratedBody(2048));
}

// Bytes the allocator holds in blocks mapped for large allocations alone.
uint64_t MappedBlockBytes() { return mallinfo2().hblkhd; }

// A Content-Length claim reserves memory only within the caller's limit;
// without one the body grows with what arrives. The body trickles in under
// a rate cap, so the claim is known long before the body could fill it.
TEST(HttpRequest, AClaimedLengthAloneReservesNothing) {
  LoopbackServer server;
  const uint64_t claimed = 384ull << 20;
  server.Route("/huge", {.generatedSize = claimed});
  const uint64_t before = MappedBlockBytes();
  HttpRequest r = HttpRequest::Get(server.Url("/huge"));
  // At 256 KiB a second the full 384 MiB would take over 25 minutes, so what has really arrived
  // stays tiny beside the claim.
  r.SetMaxRecvSpeed(256 << 10);
  ASSERT_TRUE(r.Send());
  // Some body bytes must be in before memory is measured, since by then the response headers, and
  // the claimed length with them, have been handled.
  for (int i = 0; i < 20000 && r.downloadedBytes() < (64u << 10); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GE(r.downloadedBytes(), 64u << 10);
  // Reserving the claim would add 384 MiB; the bound of 192 MiB leaves ample room for unrelated
  // allocations.
  EXPECT_LT(MappedBlockBytes() - before, claimed / 2);
  r.Abort();
  ASSERT_TRUE(WaitDone(r));
}

// 20 requests at once to one server: the per-host limit decides how many
// reach it together, and they share that many connections.
TEST(HttpRequest, PerHostLimitHoldsUnderTwentyConcurrentRequests) {
  EXPECT_EQ(HttpEngine::MaxConnectionsPerHost(), HttpEngine::kDefaultMaxConnectionsPerHost);
  EXPECT_FALSE(HttpEngine::SetMaxConnectionsPerHost(0));
  // With 4, sixteen of the twenty requests have to wait for a connection; with 20, all of them go
  // out together.
  for (int limit : {4, 20}) {
    SCOPED_TRACE(limit);
    ASSERT_TRUE(HttpEngine::SetMaxConnectionsPerHost(limit));
    EXPECT_EQ(HttpEngine::MaxConnectionsPerHost(), limit);
    LoopbackServer server;
    server.Route("/held", {.body = "done", .hold = true});
    std::vector<HttpRequest> requests;
    for (int i = 0; i < 20; ++i) {
      requests.push_back(HttpRequest::Get(server.Url("/held")));
      ASSERT_TRUE(requests.back().Send());
    }
    // The route holds its answers until the gate opens, so requests pile up at the server and the
    // limit can be seen at work before any of them finishes.
    ASSERT_TRUE(server.WaitForInFlight(limit));
    server.OpenGate();
    for (auto& r : requests) {
      ASSERT_TRUE(WaitDone(r));
      EXPECT_EQ(r.result(), HttpResult::Success);
      EXPECT_EQ(r.text(), "done");
    }
    // Equality checks both sides: more would break the limit, fewer would mean connections were
    // left unused.
    EXPECT_EQ(server.MaxInFlight(), limit);
    std::set<int> ports;
    for (const auto& q : server.Requests()) ports.insert(q.remotePort);
    // Each client port stands for one connection, so at a limit of 4 the twenty requests must have
    // reused at most four.
    EXPECT_LE(ports.size(), static_cast<size_t>(limit));
    EXPECT_EQ(server.Count("/held"), 20u);
  }
}

TEST(HttpRequest, SelfSignedServerIsRefused) {
  auto cert = Testkit::LoopbackCert::SelfSigned();
  ASSERT_TRUE(cert.Valid());
  LoopbackServer server(cert);
  ASSERT_TRUE(server.Running());
  server.Route("/secure", {.body = "tls works"});
  HttpRequest r = HttpRequest::Get(server.Url("/secure"));
  ASSERT_TRUE(r.Send());
  ASSERT_TRUE(WaitDone(r));
  EXPECT_EQ(r.result(), HttpResult::ConnectionError);
  EXPECT_NE(r.error().find("certificate"), std::string::npos) << r.error();
  EXPECT_EQ(r.text(), "");

  // The same server is fine for a client told to trust this certificate, so
  // the refusal above is the certificate check and nothing else.
  if (std::system("curl --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "curl not installed";
  std::string pem = TempPath("cert.pem");
  std::ofstream(pem) << cert.certPem;
  std::string out = TempPath("curl.out");
  std::string cmd = "curl -s --cacert " + pem + " -o " + out + " " + server.Url("/secure");
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(out);
  std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, "tls works");
  std::remove(pem.c_str());
  std::remove(out.c_str());
}

// With the loopback certificate trusted, the request to the name the
// certificate holds (127.0.0.1) works, and the same server reached by another
// name ("localhost") is refused: the host check is on, not just the chain.
TEST(HttpRequest, TrustedCertificateForAnotherHostIsRefused) {
  auto cert = Testkit::LoopbackCert::SelfSigned();
  ASSERT_TRUE(cert.Valid());
  // The lambda reports through its return value and stderr: 1 means the trusted request failed, 2
  // that the wrong name was not refused. The good request goes first, since a refusal of the other
  // name says little unless the certificate is known to be accepted.
  auto outcome = Testkit::RunTrustingCert(cert, [&] {
    LoopbackServer server(cert);
    server.Route("/secure", {.body = "tls works"});
    HttpRequest good = HttpRequest::Get(server.Url("/secure"));
    if (!good.Send() || !WaitDone(good) || good.result() != HttpResult::Success || good.text() != "tls works") {
      std::fprintf(stderr, "trusted request failed: %s\n", good.error().c_str());
      return 1;
    }
    // Same port and path as the good request, so the host name is the only difference.
    const std::string other = "https://localhost:" + std::to_string(server.Port()) + "/secure";
    HttpRequest bad = HttpRequest::Get(other);
    if (!bad.Send() || !WaitDone(bad) || bad.result() != HttpResult::ConnectionError || bad.text() != "" ||
        bad.error().find("localhost") == std::string::npos) {
      std::fprintf(stderr, "wrong host name not refused: %s\n", bad.error().c_str());
      return 2;
    }
    return 0;
  });
  // A nonempty text gives the reason the check could not run, and the code is then not looked at.
  if (!outcome.skipped.empty()) GTEST_SKIP() << outcome.skipped;
  EXPECT_EQ(outcome.code, 0);
}

}  // namespace
}  // namespace Platform
