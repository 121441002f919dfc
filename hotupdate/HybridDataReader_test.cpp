#include "hotupdate/HybridDataReader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "base/MD5Helper.h"
#include "hotupdate/HybridDataMover.h"
#include "hotupdate/HotupdateTestSupport.h"
#include "hotupdate/HybridDataWriter.h"
#include "hotupdate/HybridWebDataPoster.h"
#include "hotupdate/OperatorTestSupport.h"
#include "platform/engine/Application.h"
#include "platform/engine/FileUtil.h"
#include "platform/engine/Player.h"
#include "platform/engine/World.h"
#include "testkit/LoopbackServer.h"

using namespace SorvaHybrid;
using Platform::Routine;
namespace fs = std::filesystem;

namespace {
std::string Md5(const std::string& s) {
  return SorvaHot::MD5Helper::Bytes2MD5(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
}
std::string Str(const DataBuffer& b) { return b ? std::string(b->begin(), b->end()) : "<none>"; }

struct IoTest : SorvaHybridTest::OperatorFixture {
  // 50 ms of manual time a frame, with a short real pause for loopback I/O.
  void Run(HybridDataOperator& op) { OperatorFixture::Run(op, 0.05, std::chrono::microseconds(500)); }
  Testkit::LoopbackServer server;
  fs::path root;
  void SetUp() override {
    root = fs::path(::testing::TempDir()) / ("hot io %" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "package");
    fs::create_directories(root / "persistent");
    Platform::Application::SetStreamingAssetsPath((root / "package").string());
    Platform::Application::SetPersistentDataPath((root / "persistent").string());
  }
  void TearDown() override { fs::remove_all(root); }
  void Put(const fs::path& p, const std::string& s) { ASSERT_TRUE(Platform::FileUtil::WriteAtomic(p.string(), s)); }
};
}  // namespace

TEST_F(IoTest, WebReaderAcceptsOnlyTheExactHash) {
  const std::string body = "manifest bytes";
  server.Route("/ok", {.body = body});
  server.Route("/empty", {.body = ""});
  server.Route("/missing", {.status = 404, .body = "nope"});
  server.Route("/broken", {.status = 500, .body = "err"});
  struct Case {
    const char* path;
    std::string md5;
    bool success;
    std::string data;
    size_t requests;
  };
  std::string lower = Md5(body);
  for (auto& ch : lower) ch = static_cast<char>(std::tolower(ch));
  const Case cases[] = {
      {"/ok", Md5(body), true, body, 1},
      {"/ok", "", true, body, 1},
      {"/ok", lower, false, "<none>", 3},  // letter case matters
      {"/empty", "", true, "", 1},         // empty body, no hash: success
      {"/missing", "", false, "<none>", 3},
      {"/broken", "", false, "<none>", 3},
  };
  for (const auto& c : cases) {
    const size_t before = server.Count(c.path);
    HybridWebDataReader r(server.Url(c.path), c.md5, 3, 30, true);
    Run(r);
    EXPECT_EQ(r.Success(), c.success) << c.path << " " << c.md5;
    EXPECT_EQ(Str(r.Data()), c.data) << c.path;
    EXPECT_EQ(server.Count(c.path) - before, c.requests) << c.path;
    if (!c.success) {
      EXPECT_EQ(r.Error().value_or(""), "Operation failed, max retry reached :3");
    }
  }
}

// A body over the reader's limit fails the attempt, announced or chunked;
// one at the limit, or with no limit, is read.
TEST_F(IoTest, WebReaderRefusesABodyOverItsLimit) {
  const std::string body = Testkit::LoopbackServer::GeneratedBody(300000);
  server.Route("/sized", {.body = body});
  server.Route("/chunked", {.body = body, .chunked = true});
  struct Case {
    const char* path;
    uint64_t limit;
    bool success;
  } cases[] = {
      {"/sized", body.size(), true},   {"/sized", body.size() - 1, false},  {"/sized", 0, true},
      {"/chunked", body.size(), true}, {"/chunked", body.size() - 1, false},
  };
  for (const auto& c : cases) {
    HybridWebDataReader r(server.Url(c.path), "", 2, 30, true, c.limit);
    Run(r);
    EXPECT_EQ(r.Success(), c.success) << c.path << " " << c.limit;
    EXPECT_EQ(Str(r.Data()), c.success ? body : "<none>") << c.path << " " << c.limit;
    if (!c.success) {
      EXPECT_EQ(r.Error().value_or(""), "Operation failed, max retry reached :2");
    }
  }
}

// The body becomes Data as it was received, without a copy: a body of
// unknown length is received into a buffer that grew by doubling, which a
// copy would have sized to fit.
TEST_F(IoTest, WebReaderKeepsTheBufferTheBodyArrivedIn) {
  const std::string body = Testkit::LoopbackServer::GeneratedBody(300000);
  server.Route("/chunked", {.body = body, .chunked = true});
  HybridWebDataReader r(server.Url("/chunked"), Md5(body), 1, 30, true);
  Run(r);
  ASSERT_TRUE(r.Success());
  EXPECT_EQ(Str(r.Data()), body);
  EXPECT_GT(r.Data()->capacity(), r.Data()->size());
}

TEST_F(IoTest, WebReaderStallEndsAtTheRequestTimeoutAndTheDeadline) {
  server.Route("/stall", {.stall = true});
  HybridWebDataReader r(server.Url("/stall"), "", 5, 1.0f, true);
  Run(r);
  server.ReleaseStalls();
  EXPECT_FALSE(r.Success());
  EXPECT_EQ(r.Error().value_or(""), "Operation failed, timeout");
}

TEST_F(IoTest, ReadersFromPackageAndDisk) {
  Put(root / "package" / "__svxm", "packaged");
  HybridInpackDataReader in("__svxm", Md5("packaged"), 3, 30, true);
  Run(in);
  EXPECT_TRUE(in.Success());
  EXPECT_EQ(Str(in.Data()), "packaged");
  EXPECT_EQ(in.RelativePath(), "__svxm");

  HybridInpackDataReader wrong("__svxm", Md5("other"), 2, 30, true);
  Run(wrong);
  EXPECT_EQ(wrong.Error().value_or(""), "Operation failed, max retry reached :2");

  Put(root / "local.bin", "local");
  HybridLocalDataReader local((root / "local.bin").string(), Md5("local"), 3, 30, true);
  Run(local);
  EXPECT_EQ(Str(local.Data()), "local");

  // The local reader hashes while it reads: a file of several pieces is
  // accepted under its own hash and refused under another.
  std::string big((1u << 20) + 9, 'b');
  big[12345] = 'c';
  Put(root / "big.bin", big);
  HybridLocalDataReader whole((root / "big.bin").string(), Md5(big), 3, 30, true);
  Run(whole);
  EXPECT_TRUE(whole.Success());
  EXPECT_EQ(Str(whole.Data()), big);
  HybridLocalDataReader other((root / "big.bin").string(), Md5("local"), 2, 30, true);
  Run(other);
  EXPECT_EQ(other.Error().value_or(""), "Operation failed, max retry reached :2");
  EXPECT_FALSE(other.Data());

  HybridLocalDataReader missing((root / "nothing").string(), "", 3, 30, true);
  Run(missing);
  EXPECT_EQ(missing.Error().value_or(""), "Operation failed, max retry reached :3");

  HybridLocalDataReader empty("", "", 3, 30, true);
  Run(empty);
  EXPECT_EQ(empty.Error().value_or(""), "Read data failed path to file is null or empty");
}

TEST_F(IoTest, SpeedLimitTable) {
  EXPECT_NEAR(HybridWebDataReaderLimitSpeed::ExtraWait(1048576, 4194304), 0.05f, 1e-6);
  EXPECT_EQ(HybridWebDataReaderLimitSpeed::ExtraWait(100000, 4194304), 0.0f);
  EXPECT_EQ(HybridWebDataReaderLimitSpeed::ExtraWait(838860, 4194304), 0.0f);  // at the cap
  const std::string body = Testkit::LoopbackServer::GeneratedBody(8 << 20);
  server.Route("/big", {.body = body});
  HybridWebDataReaderLimitSpeed r(server.Url("/big"), Md5(body), 3, 30, true, 8 << 20);
  Run(r);
  EXPECT_TRUE(r.Success());
  EXPECT_EQ(r.Data()->size(), body.size());
}

// The timeout bounds stalls, not the transfer: a body 1.5 times cap x
// timeout, which the server drips out over 3 s, arrives whole, so does one
// that the cap holds back for twice the timeout, and a server
// that sends nothing is given up after about the timeout (2 s, so that a
// loaded machine does not look like a stall).
TEST_F(IoTest, SpeedLimitedReaderBoundsStallsNotTheWholeTransfer) {
  const std::string body = Testkit::LoopbackServer::GeneratedBody(192 << 10);
  server.Route("/capped", {.body = body, .dripBytes = 16 << 10, .dripIntervalMs = 250});
  HybridWebDataReaderLimitSpeed capped(server.Url("/capped"), Md5(body), 1, 2, true, 64 << 10);
  Run(capped);
  EXPECT_TRUE(capped.Success()) << capped.Error().value_or("");
  EXPECT_EQ(Str(capped.Data()), body);

  // A fast server held back by the cap itself: its pauses are no stall.
  // At 128 KiB/s, 384 KiB take about 3 s, three times the 1 s timeout.
  const std::string held = Testkit::LoopbackServer::GeneratedBody(384 << 10);
  server.Route("/held", {.body = held});
  HybridWebDataReaderLimitSpeed fast(server.Url("/held"), Md5(held), 1, 1, true, 128 << 10);
  const auto sent = std::chrono::steady_clock::now();
  Run(fast);
  EXPECT_TRUE(fast.Success()) << fast.Error().value_or("");
  EXPECT_EQ(Str(fast.Data()), held);
  // No faster than the cap allows: 256 KiB after the first 128 KiB.
  EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(1800));

  server.Route("/silent", {.body = "late", .delayMs = 8000});
  HybridWebDataReaderLimitSpeed silent(server.Url("/silent"), "", 1, 2, true, 64 << 10);
  Run(silent);
  EXPECT_FALSE(silent.Success());
}

TEST_F(IoTest, PosterKeepsTheResultCode) {
  server.Route("/ok", {.body = "{}"});
  server.Route("/fail", {.status = 500});
  auto form = std::make_shared<Platform::WebForm>();
  form->AddField("b", "2");
  form->AddField("a", "1");
  HybridWebDataPoster ok(server.Url("/ok"), form, 3, 30, true);
  Run(ok);
  EXPECT_TRUE(ok.Success());
  EXPECT_EQ(ok.ResultCode(), Platform::HttpResult::Success);
  auto reqs = server.Requests();
  ASSERT_FALSE(reqs.empty());
  EXPECT_EQ(reqs.back().method, "POST");
  EXPECT_EQ(reqs.back().body, "b=2&a=1");

  HybridWebDataPoster fail(server.Url("/fail"), form, 3, 30, true);
  Run(fail);
  EXPECT_FALSE(fail.Success());
  EXPECT_EQ(fail.ResultCode(), Platform::HttpResult::ProtocolError);
  EXPECT_EQ(server.Count("/fail"), 3u);

  HybridWebDataPoster noUrl("", form, 3, 30, true), noForm(server.Url("/ok"), nullptr, 3, 30, true);
  Run(noUrl);
  Run(noForm);
  EXPECT_EQ(noUrl.Error().value_or(""), "Post data failed url is null or empty");
  EXPECT_EQ(noForm.Error().value_or(""), "Post data failed data is null");
}

TEST_F(IoTest, WriterCasesTable) {
  auto data = std::make_shared<SorvaHot::Bytes>(std::initializer_list<uint8_t>{1, 2, 3, 4});
  const fs::path target = root / "deep" / "er" / "file.bin";
  HybridDataWriter w(target.string(), data, 3, 30, true);
  Run(w);
  EXPECT_TRUE(w.Success());
  EXPECT_EQ(*Platform::FileUtil::ReadAll(target.string()), std::string("\x01\x02\x03\x04"));

  auto shorter = std::make_shared<SorvaHot::Bytes>(std::initializer_list<uint8_t>{9});
  HybridDataWriter over(target.string(), shorter, 3, 30, true);
  Run(over);
  EXPECT_EQ(*Platform::FileUtil::ReadAll(target.string()), std::string("\x09"));

  HybridDataWriter empty((root / "e.bin").string(), std::make_shared<SorvaHot::Bytes>(), 3, 30, true);
  Run(empty);
  EXPECT_EQ(empty.Error().value_or(""), "Save to " + (root / "e.bin").string() + " failed data is null or empty");
  EXPECT_FALSE(fs::exists(root / "e.bin"));

  HybridDataWriter noPath("", data, 3, 30, true);
  Run(noPath);
  EXPECT_EQ(noPath.Error().value_or(""), "Save to  failed localPath is null or empty");

  // A folder where the file should be cannot be removed as a file.
  fs::create_directories(root / "dir" / "child");
  HybridDataWriter onDir((root / "dir").string(), data, 3, 30, true);
  Run(onDir);
  EXPECT_FALSE(onDir.Success());
  EXPECT_EQ(onDir.Error().value_or("").rfind("Save to " + (root / "dir").string() + " failed could not remove existing: ", 0),
            0u);

  // A file where the folder should be: the operation ends, not the routine.
  Put(root / "blocker", "x");
  HybridDataWriter blocked((root / "blocker" / "f.bin").string(), data, 3, 30, true);
  Run(blocked);
  EXPECT_FALSE(blocked.Success());
}

// Writer and mover replace an existing file by one rename over it: it is
// never deleted or rewritten in place, so a kill leaves the old file or the
// whole new one; no temporary stays behind.
TEST_F(IoTest, WriterAndMoverRenameOverTheTarget) {
  const fs::path folder = root / "persistent";
  Put(folder / "blob", "old blob");
  Put(root / "package" / "seed", "seed bytes");
  Put(folder / "seeded", "old seed");
  SorvaHotTest::FolderWatch watch(folder.string());
  const std::string big(3 << 20, 'n');
  HybridDataWriter w((folder / "blob").string(), NewDataBuffer(SorvaHot::Bytes(big.begin(), big.end())), 3, 30, true);
  Run(w);
  EXPECT_TRUE(w.Success());
  HybridDataMover m("seed", "seeded", Md5("seed bytes"), 3, 30, true);
  Run(m);
  EXPECT_TRUE(m.Success());
  EXPECT_EQ(*Platform::FileUtil::ReadAll((folder / "blob").string()), big);
  EXPECT_EQ(*Platform::FileUtil::ReadAll((folder / "seeded").string()), "seed bytes");
  for (const char* name : {"blob", "seeded"}) {
    const uint32_t events = watch.EventsFor(name);
    EXPECT_TRUE(events & IN_MOVED_TO) << name;
    EXPECT_FALSE(events & (IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE)) << name << " " << std::hex << events;
  }
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"blob", "seeded"}));
}

TEST_F(IoTest, MoverThroughTempAndRename) {
  Put(root / "package" / "__svxh", "blob");
  Put(root / "persistent" / "h_cld", "old");
  HybridDataMover m("__svxh", "h_cld", Md5("blob"), 3, 30, true);
  Run(m);
  EXPECT_TRUE(m.Success());
  EXPECT_EQ(*Platform::FileUtil::ReadAll((root / "persistent" / "h_cld").string()), "blob");
  EXPECT_FALSE(fs::exists(root / "persistent" / "h_cld@temp@"));
  EXPECT_TRUE(m.WroteToTemp());

  HybridDataMover wrong("__svxh", "other", Md5("nope"), 2, 30, true);
  Run(wrong);
  EXPECT_FALSE(wrong.Success());
  EXPECT_TRUE(fs::is_empty(root / "persistent") || !fs::exists(root / "persistent" / "other"));
  EXPECT_FALSE(fs::exists(root / "persistent" / "other@temp@"));

  HybridDataMover missing("nothing", "", 3, 30, true);
  Run(missing);
  EXPECT_EQ(missing.Error().value_or(""), "Operation failed, max retry reached :3");
  EXPECT_FALSE(fs::exists(root / "persistent" / "nothing@temp@"));
}
