// The fault table, end to end with the player binary: for a start-up failure
// code, a real fault on the loopback SSO and content-delivery server (an
// error status, a missing file, a stalled reply, a flipped byte, a truncated body) or in the
// data folder (a folder where a file must be written), the box with the code's text, exactly one report through
// ssoCBundleError that names the code, and after the fault is removed the
// player's own TryAgain (--auto) ends the launch in the initial scene.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "hotupdate/HotupdateTestSupport.h"
#include "platform/engine/FileUtil.h"
#include "testkit/LoopbackServer.h"
#include "testkit/LoopbackWait.h"
#include "tests/e2e/LaunchProcess.h"

namespace {
namespace fs = std::filesystem;
using SorvaHotTest::TempDir;
using Testkit::LoopbackServer;

const std::string kSample = SAMPLE_DIR;
const std::string kHybridID = SAMPLE_HYBRID_ID;

std::string Read(const std::string& path) { return Platform::FileUtil::ReadAll(path).value_or(""); }

// The SSO and content-delivery server: the sample build's release 2.
struct Servers {
  LoopbackServer srv;
  std::string Content(const std::string& rel) { return "/cdn/android/" + kHybridID + "/" + rel; }
  void ServeFile(const std::string& rel) { srv.Route(Content(rel), {200, Read(kSample + "/cdn/android/" + kHybridID + "/" + rel)}); }
  void GoodQuery() {
    nlohmann::json j = {{"succ", true}, {"err", 0}, {"bd_url_list", {srv.Url("/cdn")}}, {"dma", false}};
    srv.Route("/sso/ssoGetCBundleUrl", {200, j.dump(), "application/json"});
  }
  Servers() {
    srv.Route("/sso/ssoGetIP", {200, R"({"succ":true,"ip":"127.0.0.1"})", "application/json"});
    srv.Route("/sso/ssoCBundleError", {200, R"({"succ":true})", "application/json"});
    GoodQuery();
    for (const auto& e : fs::directory_iterator(kSample + "/cdn/android/" + kHybridID + "/patch"))
      ServeFile("patch/" + e.path().filename().string());
    ServeFile("m");
    ServeFile("h");
  }
  std::thread side;  // a fault that comes while the launch runs
  ~Servers() {
    if (side.joinable()) side.join();
  }
  std::vector<Testkit::LoggedRequest> Reports() const {
    std::vector<Testkit::LoggedRequest> out;
    for (const auto& r : srv.Requests())
      if (r.path == "/sso/ssoCBundleError") out.push_back(r);
    return out;
  }
};

struct Row {
  const char* name;
  const char* code;  // the box's first line starts with it
  std::function<void(Servers&, const std::string& data)> fault, mend;
  bool root = false;  // mounts a tmpfs
};

// The local copy of release 1 (as seeded), so the launch goes straight to
// the update and its writes.
void SeedLocal(const std::string& data) {
  fs::copy_file(kSample + "/package/__svxh", data + "/" + kHybridID + "_cld");
  fs::copy_file(kSample + "/package/__svxm", data + "/" + kHybridID + "_cli");
}
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

std::string PatchName() {
  for (const auto& e : fs::directory_iterator(kSample + "/cdn/android/" + kHybridID + "/patch"))
    if (e.path().filename() != "__list") return e.path().filename().string();
  return "";
}

const Row kRows[] = {
    {"QueryAnswers500", "[HT-001] query sso failed",
     [](Servers& s, const std::string&) { s.srv.Route("/sso/ssoGetCBundleUrl", {500, "no"}); },
     [](Servers& s, const std::string&) { s.GoodQuery(); }},
    {"ManifestNotFound", "[HT-004] read secondary m failed",
     [](Servers& s, const std::string&) { s.srv.Route(s.Content("m"), {404, "gone"}); },
     [](Servers& s, const std::string&) { s.ServeFile("m"); }},
    // A server that takes the manifest request and never answers: each of
    // the cycle's three readers gives up at its 30 s limit, so the box comes
    // after about 90 s of real time, not never.
    {"ManifestStalls", "[HT-004] read secondary m failed",
     [](Servers& s, const std::string&) {
       Testkit::LoopbackRoute stalled;
       stalled.stall = true;
       s.srv.Route(s.Content("m"), stalled);
     },
     [](Servers& s, const std::string&) {
       s.ServeFile("m");
       s.srv.ReleaseStalls();
     }},
    {"FullBlobFlippedByte", "[HT-011] read part2 h failed",
     [](Servers& s, const std::string&) {
       s.srv.Route(s.Content("patch/__list"), {200, ""});
       std::string h = Read(kSample + "/cdn/android/" + kHybridID + "/h");
       h[h.size() / 2] = static_cast<char>(h[h.size() / 2] ^ 0x40);
       s.srv.Route(s.Content("h"), {200, h});
     },
     [](Servers& s, const std::string&) { s.ServeFile("h"); }},
    {"PatchTruncated", "[HT-007] read part2 p failed",
     [](Servers& s, const std::string&) {
       std::string p = Read(kSample + "/cdn/android/" + kHybridID + "/patch/" + PatchName());
       s.srv.Route(s.Content("patch/" + PatchName()), {200, p.substr(0, p.size() / 2)});
     },
     [](Servers& s, const std::string&) { s.ServeFile("patch/" + PatchName()); }},
    // The full blob is held at the gate until a folder has taken the local
    // blob's place, after the local check: the manifest is written, the
    // blob cannot be.
    {"BlobIsAFolderAtTheWrite", "[HT-013] save h failed",
     [](Servers& s, const std::string& data) {
       SeedLocal(data);
       s.srv.Route(s.Content("patch/__list"), {200, ""});
       Testkit::LoopbackRoute held{200, Read(kSample + "/cdn/android/" + kHybridID + "/h")};
       held.hold = true;
       s.srv.Route(s.Content("h"), held);
       s.side = std::thread([&s, blob = data + "/" + kHybridID + "_cld"] {
         if (Testkit::WallUntil([&] { return s.srv.Count(s.Content("h")) > 0; })) {
           fs::remove(blob);
           fs::create_directories(blob + "/x");
         }
         s.srv.OpenGate();
       });
     },
     [](Servers&, const std::string& data) { fs::remove_all(data + "/" + kHybridID + "_cld"); }},
    // The data folder is a tmpfs with room for the local copy and little
    // more: the new blob's write runs out of space; then the disk grows.
    {"DiskFull", "[HT-013] save h failed",
     [](Servers&, const std::string& data) {
       const auto room = fs::file_size(kSample + "/package/__svxh") + 256 * 1024;
       const std::string opts = "size=" + std::to_string(room) + ",mode=0755";
       ASSERT_EQ(::mount("tmpfs", data.c_str(), "tmpfs", 0, opts.c_str()), 0) << std::strerror(errno);
       SeedLocal(data);
     },
     [](Servers&, const std::string& data) {
       ASSERT_EQ(::mount("tmpfs", data.c_str(), "tmpfs", MS_REMOUNT, "size=64m"), 0) << std::strerror(errno);
     },
     true},
};

struct FaultTable : ::testing::TestWithParam<Row> {};

TEST_P(FaultTable, BoxReportAndRecoveryAfterTryAgain) {
  const Row& row = GetParam();
  TempDir tmp;
  const std::string data = tmp / "data";
  fs::create_directories(data);
  if (row.root && ::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs as the data folder";
  // Unmounts a tmpfs the row mounted, whatever the test's outcome.
  struct Unmount {
    std::string dir;
    ~Unmount() { ::umount2(dir.c_str(), MNT_DETACH); }
  } unmount{row.root ? data : ""};
  Servers s;
  auto json = nlohmann::ordered_json::parse(Read(kSample + "/resources/RuntimeData.json"));
  json["_serverSSOUrls"] = {s.srv.Url("/sso/")};
  const std::string config = tmp / "RuntimeData.json";
  std::ofstream(config) << json.dump(2);
  row.fault(s, data);

  pid_t pid;
  int outFd, errFd;
  ASSERT_TRUE(SorvaE2E::Spawn({PLAYER_EXE, "--plain", "--auto", "--auto-delay", "2", "--auto-tries", "3", "--timeout",
                               "150", "--data", data, "--config", config},
                              pid, outFd, errFd));
  std::string out, err, boxLine;
  std::mutex m;
  std::thread errReader([&] {
    char buf[4096];
    for (ssize_t n; (n = read(errFd, buf, sizeof buf)) > 0;) err.append(buf, static_cast<size_t>(n));
    close(errFd);
  });
  // The fault is removed as soon as the box is shown, long before --auto
  // answers TryAgain.
  std::string partial;
  char buf[4096];
  for (ssize_t n; (n = read(outFd, buf, sizeof buf)) > 0;) {
    partial.append(buf, static_cast<size_t>(n));
    for (size_t nl; (nl = partial.find('\n')) != std::string::npos; partial.erase(0, nl + 1)) {
      const std::string line = partial.substr(0, nl);
      out += line + "\n";
      if (boxLine.empty() && line.rfind("box: ", 0) == 0) {
        boxLine = line;
        row.mend(s, data);
      }
    }
  }
  close(outFd);
  errReader.join();
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(SorvaE2E::ExitCodeOf(status), 0) << out << err;
  EXPECT_EQ(boxLine.rfind(std::string("box: ") + row.code, 0), 0u) << out;
  EXPECT_NE(out.find("done: initial scene entered"), std::string::npos) << out;
  auto reports = s.Reports();
  ASSERT_EQ(reports.size(), 1u) << out;
  std::string et;
  for (const auto& [k, v] : reports[0].params)
    if (k == "e_t") et = v;
  auto record = nlohmann::json::parse(et, nullptr, false);
  ASSERT_TRUE(record.is_object()) << et;
  EXPECT_NE(record.value("e", "").find(row.code), std::string::npos) << et;
  EXPECT_EQ(Read(data + "/" + kHybridID + "_cld"), Read(kSample + "/cdn/android/" + kHybridID + "/h"));
}

INSTANTIATE_TEST_SUITE_P(Codes, FaultTable, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
