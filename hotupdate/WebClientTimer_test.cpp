/*
 * Drives WebClientTimer against a loopback server and checks the progress, errors, texts and files
 * it leaves. The fixture tests register routes, create timers and call Wait, which steps a manual
 * player until a routine awaiting the timer resumes. Game time moves by dt a frame while real time
 * moves by short sleeps, so time limits and network delays can be set apart. The decoder and the
 * tick clock are also called directly.
 */
#include "hotupdate/WebClientTimer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "hotupdate/HotupdateTestSupport.h"
#include "platform/engine/FileUtil.h"
#include "platform/engine/Player.h"
#include "platform/engine/World.h"
#include "testkit/LoopbackServer.h"

using SorvaHot::Network::WebClientTimer;
namespace fs = std::filesystem;

namespace {
struct Host : Platform::MonoBehaviour {
  SORVA_COMPONENT(Host)
};

// The player is declared before host, so it exists when host's initializer creates the game
// object. The folder name carries the process id, which keeps test processes running side by side
// out of each other's files.
struct TimerTest : ::testing::Test {
  Platform::Player player;
  Host* host = Platform::GameObject::Create("host")->AddComponent<Host>();
  Testkit::LoopbackServer server;
  fs::path dir = fs::path(::testing::TempDir()) / ("wct" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }

  // Waits on the timer from a routine; frames of dt scaled seconds with a
  // short real pause so loopback I/O lands between them.
  // `seen` is the error as the waiting routine saw it when it resumed.
  std::optional<std::string> seen;
  void Wait(const std::shared_ptr<WebClientTimer>& t, double dt = 0.02, const std::function<void()>& eachFrame = {}) {
    bool done = false;
    std::shared_ptr<Platform::CustomYieldInstruction> w = t;
    // The lambda captures nothing: captures would sit in a closure that dies with this statement,
    // while parameters live on in the coroutine frame. The two pointers are passed by value and
    // keep the timer alive.
    host->StartCoroutine([](std::shared_ptr<WebClientTimer> t, std::shared_ptr<Platform::CustomYieldInstruction> w,
                            bool& d, std::optional<std::string>& seen) -> Platform::Routine {
      co_await w;
      // Copied at the moment of resuming, since a late cancel completion can replace the timer's
      // own error afterwards.
      seen = t->error;
      d = true;
    }(t, w, done, seen));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done && std::chrono::steady_clock::now() < limit) {
      if (eachFrame) eachFrame();
      player.Step(dt);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(done);
  }
  // Frames until `cond` holds, for completions that come after the wait.
  bool StepUntil(const std::function<bool()>& cond) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!cond() && std::chrono::steady_clock::now() < limit) {
      player.Step(0.02);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return cond();
  }
};
}  // namespace

TEST_F(TimerTest, MemoryModePlainAndGzip) {
  server.Route("/plain", {.body = "hello", .contentType = "text/plain"});
  auto plain = WebClientTimer::Create(server.Url("/plain"), std::nullopt, 10);
  Wait(plain);
  EXPECT_EQ(plain->process, 1);
  EXPECT_FALSE(plain->error);
  EXPECT_EQ(plain->DownloadString().value_or(""), "hello");
  EXPECT_FALSE(plain->DownloadString2());  // not gzip data

  server.Route("/gz", {.body = "zipped text", .contentType = "text/plain", .gzip = true});
  auto gz = WebClientTimer::Create(server.Url("/gz"), std::nullopt, 10, true);
  Wait(gz);
  EXPECT_EQ(gz->process, 1);
  EXPECT_EQ(gz->DownloadString2().value_or("<none>"), "zipped text");
  auto reqs = server.Requests();
  EXPECT_NE(reqs.back().Header("Accept-Encoding").find("gzip"), std::string::npos);
}

TEST_F(TimerTest, TimeoutCountsScaledFrameTimeAndTheLateCompletionSetsTheCancelText) {
  server.Route("/slow", {.body = "late", .delayMs = 300});
  Platform::Time::SetTimeScale(0);  // paused game clock: the limit never runs out
  auto paused = WebClientTimer::Create(server.Url("/slow"), std::nullopt, 0.05f);
  Wait(paused);
  EXPECT_EQ(paused->process, 1);
  // The scale outlasts the timer it was set for; left at 0, the limits below would never run out.
  Platform::Time::SetTimeScale(1);

  // Three frames of 0.02 s add up to 0.06, past the 0.05 limit, with only a short sleep in each,
  // so the limit passes well before the reply that is held back for 300 ms.
  auto t = WebClientTimer::Create(server.Url("/slow"), std::nullopt, 0.05f);
  Wait(t);
  EXPECT_EQ(seen.value_or(""), "timeout");
  EXPECT_EQ(t->process, 0);
  // The cancelled request completes later, after the outcome was given, and
  // its cancel text replaces "timeout".
  ASSERT_TRUE(StepUntil([&] { return t->error != "timeout"; }));
  EXPECT_EQ(t->error.value_or(""), "DownLoad Cancel String");
  EXPECT_EQ(t->process, 0);

  // The timer compares with a strict greater-than, so a limit of 0 runs out at the first ask that
  // adds any time.
  auto zero = WebClientTimer::Create(server.Url("/plain-missing"), std::nullopt, 0);
  Wait(zero);
  EXPECT_EQ(seen.value_or(""), "timeout");

  // File mode: the cancel text names the destination, which never appears.
  const std::string target = (dir / "never.bin").string();
  auto file = WebClientTimer::Create(server.Url("/slow"), target, 0.05f);
  Wait(file);
  EXPECT_EQ(seen.value_or(""), "timeout");
  ASSERT_TRUE(StepUntil([&] { return file->error != "timeout"; }));
  EXPECT_EQ(file->error.value_or(""), "DownLoad Cancel : " + target);
  EXPECT_EQ(file->process, 0);
  EXPECT_FALSE(fs::exists(target));
  for (const auto& e : fs::directory_iterator(dir)) ADD_FAILURE() << "left behind: " << e.path();

  auto bad = WebClientTimer::Create("not a url", std::nullopt, 10);
  Wait(bad);
  EXPECT_TRUE(bad->error);
  EXPECT_NE(bad->error.value_or(""), "timeout");
}

TEST_F(TimerTest, FileModeReplacesTheTargetOnlyWhenComplete) {
  const std::string target = (dir / "data.bin").string();
  ASSERT_TRUE(Platform::FileUtil::WriteAtomic(target, "old"));
  // Five pieces of 20,000 bytes, 20 ms apart, spread the transfer over many frames, so the check
  // run before each frame has time to see the old content.
  server.Route("/file", {.body = Testkit::LoopbackServer::GeneratedBody(100000), .dripBytes = 20000, .dripIntervalMs = 20});
  auto t = WebClientTimer::Create(server.Url("/file"), target, 10);
  // Never waited on, so it sends nothing; it only shows that two timers for one destination get
  // different temporary names.
  auto other = WebClientTimer::Create(server.Url("/file"), target, 10);
  EXPECT_NE(t->tempFilePath(), other->tempFilePath());
  EXPECT_EQ(t->tempFilePath()->rfind(target + ".tmp.", 0), 0u);
  bool sawOld = false;
  // Started after the old content is written, so that write is not among the events checked below.
  SorvaHotTest::FolderWatch watch(dir.string());
  Wait(t, 0.01, [&] {
    if (*Platform::FileUtil::ReadAll(target) == "old") sawOld = true;
  });
  EXPECT_TRUE(sawOld);
  EXPECT_EQ(t->process, 1);
  EXPECT_EQ(*Platform::FileUtil::ReadAll(target), Testkit::LoopbackServer::GeneratedBody(100000));
  EXPECT_FALSE(fs::exists(*t->tempFilePath()));
  // Replaced by one rename over it, never deleted first.
  const uint32_t events = watch.EventsFor("data.bin");
  EXPECT_TRUE(events & IN_MOVED_TO);
  // These flags would mean that the target was removed or written in place.
  EXPECT_FALSE(events & (IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE)) << std::hex << events;

  server.Route("/gone", {.status = 404});
  auto missing = WebClientTimer::Create(server.Url("/gone"), target, 10);
  Wait(missing);
  EXPECT_EQ(missing->process, 0);
  EXPECT_TRUE(missing->error);
  // The failed request takes the error branch and never reaches the rename, so the file from the
  // earlier download stays whole.
  EXPECT_EQ(*Platform::FileUtil::ReadAll(target), Testkit::LoopbackServer::GeneratedBody(100000));
}

// Memory mode decodes the body as UTF-8, each malformed sequence becoming one
// U+FFFD per maximal subpart (as Python's "replace" does); an empty body is
// an empty text, and only a reply with no body at all is "Nothing
// downloaded".
TEST_F(TimerTest, MemoryModeDecodesUtf8AndOnlyAReplyWithoutABodyIsNothingDownloaded) {
  const std::string r = "\xEF\xBF\xBD";
  // Each expected text has one mark per maximal part. In ED A0 80 the lead allows a second byte up
  // to 9F only, so A0 ends the sequence; neither A0 nor 80 can lead one, which makes three marks.
  struct Case {
    std::string body, text;
  } cases[] = {
      {"plain \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "plain \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"a\x80z", "a" + r + "z"},
      {"cut \xE2\x82", "cut " + r},               // a truncated sequence is one
      {"\xF0\x80\x80", r + r + r},              // no valid prefix: one each
      {"\xED\xA0\x80", r + r + r},              // an encoded surrogate
      {"\xC0\xAF", r + r},                      // overlong
      {"\xF4\x90\x80\x80", r + r + r + r},    // past U+10FFFF
      {"\xFF\xFEx", r + r + "x"},
  };
  for (const auto& c : cases) {
    server.Route("/t", {.body = c.body, .contentType = "text/plain"});
    auto t = WebClientTimer::Create(server.Url("/t"), std::nullopt, 10);
    Wait(t);
    EXPECT_EQ(t->process, 1);
    EXPECT_EQ(t->DownloadString().value_or("<none>"), c.text);
  }
  // The same reading as Python's decoder on random bytes.
  if (SorvaHotTest::HaveTool("python3")) {
    SorvaHotTest::TempDir tmp;
    for (uint32_t seed = 1; seed <= 4; ++seed) {
      auto bytes = SorvaHotTest::Random(4000, seed);
      // Every third byte becomes a letter from A to Z, so the random bytes come in pairs: two-byte
      // characters can form, while longer ones are always cut short.
      for (size_t i = 0; i < bytes.size(); i += 3) bytes[i] = static_cast<uint8_t>(0x41 + i % 26);
      SorvaHotTest::WriteFile(tmp / "in", bytes);
      std::string expected;
      ASSERT_EQ(SorvaHotTest::RunTool("python3 -c \"import sys; sys.stdout.buffer.write(open(sys.argv[1],'rb').read()"
                                      ".decode('utf-8','replace').encode('utf-8'))\" " + tmp / "in", &expected), 0);
      EXPECT_EQ(SorvaHot::Network::DecodeUtf8(std::string(bytes.begin(), bytes.end())), expected);
    }
  }
  // The optional text keeps an empty body apart from none: the empty reply must give "" and
  // success, the 204 an absent text and an error.
  struct Ending {
    const char* path;
    Testkit::LoopbackRoute route;
    float process;
    std::optional<std::string> error, text;
  } endings[] = {
      {"/empty", {.body = "", .contentType = "text/plain"}, 1, std::nullopt, ""},
      {"/no-content", {.status = 204}, 0, "Nothing downloaded", std::nullopt},
  };
  for (const auto& c : endings) {
    server.Route(c.path, c.route);
    auto t = WebClientTimer::Create(server.Url(c.path), std::nullopt, 10, c.route.gzip);
    Wait(t);
    EXPECT_EQ(t->process, c.process) << c.path;
    EXPECT_EQ(t->error, c.error) << c.path;
    EXPECT_EQ(t->DownloadString(), c.text) << c.path;
    EXPECT_FALSE(t->DownloadString2()) << c.path;
  }
}

TEST(LocalTicks, AgreesWithTheUnixClock) {
  const long long ticks = SorvaHot::Network::LocalTicks();
  // At ten million ticks a second, the second term is 1,700,000,000 seconds on top of the Unix
  // epoch's tick count. As this is only a lower bound, a local offset of some hours does not
  // matter.
  EXPECT_GT(ticks, 621355968000000000LL + 17000000000000000LL);  // after 2023
}
