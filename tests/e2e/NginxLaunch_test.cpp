// The player against Debian's nginx serving a release tree made by svxpack
// with the example configuration this project ships (config/nginx): the
// patch road and the full download, over HTTP and over HTTPS, each compared
// byte for byte with the tree. HTTPS trusts a test certificate through the
// system's CA bundle in a private mount namespace, which needs root.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "apps/svxpack/BuildKey.h"
#include "apps/svxpack/MakeRelease.h"
#include "hotupdate/HotupdateTestSupport.h"
#include "platform/engine/FileUtil.h"
#include "testkit/LoopbackCert.h"
#include "testkit/LoopbackWait.h"
#include "testkit/TrustedCert.h"
#include "tests/e2e/LaunchProcess.h"

namespace {
namespace fs = std::filesystem;
using SorvaHotTest::TempDir;

const std::string kSample = SAMPLE_DIR;
const std::string kHybridID = SAMPLE_HYBRID_ID;

std::string Nginx() {
  for (const char* dir : {"/usr/sbin", "/usr/local/sbin", "/usr/bin"})
    if (::access((std::string(dir) + "/nginx").c_str(), X_OK) == 0) return std::string(dir) + "/nginx";
  return {};
}

// A port nothing listens on now (the kernel's choice for an ephemeral bind).
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// Replaces the one occurrence of `from` in `text`; false when there is none.
bool ReplaceOnce(std::string& text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at == std::string::npos) return false;
  text.replace(at, from.size(), to);
  return true;
}

struct Road {
  const char* name;
  bool fullDownload;  // a tree whose patch list names no patch from the package's release
};

// One launch of the player against nginx; "" when everything held, else what did not.
class NginxLaunch {
 public:
  // With `cert`, nginx serves HTTPS with it (the caller makes the player trust it).
  NginxLaunch(const fs::path& dir, const Road& road, const Testkit::LoopbackCert* cert = nullptr)
      : _dir(dir), _road(road), _cert(cert) {}

  std::string Run() {
    std::string why;
    if (!MakeTree(why) || !WriteConfigs(why)) return why;
    SorvaE2E::Background nginx({Nginx(), "-p", _dir.string() + "/", "-c", (_dir / "nginx.conf").string(), "-e",
                                (_dir / "error.log").string()});
    if (!Testkit::WallUntil([&] { return Accepts(_port); }))
      return "nginx did not listen on " + std::to_string(_port) + ": " + Read(_dir / "error.log");
    const std::string data = (_dir / "data").string();
    SorvaE2E::Finished run = SorvaE2E::Run({PLAYER_EXE, "--plain", "--auto", "--auto-delay", "0.5", "--data", data,
                                            "--timeout", "180", "--config", (_dir / "RuntimeData.json").string()});
    nginx.Stop();
    const std::string asked = Asked();
    std::ostringstream out;
    if (run.exitCode != 0) out << "exit " << run.exitCode << "\n";
    if (run.out.find("done: initial scene entered") == std::string::npos) out << "the initial scene was not entered\n";
    const std::string tree = _tree + "/android/" + kHybridID;
    if (SorvaHotTest::ReadFile(data + "/" + kHybridID + "_cld") != SorvaHotTest::ReadFile(tree + "/h"))
      out << "the stored blob differs from the tree's\n";
    if (SorvaHotTest::ReadFile(data + "/" + kHybridID + "_cli") != SorvaHotTest::ReadFile(tree + "/m"))
      out << "the stored manifest differs from the tree's\n";
    // The road taken, from nginx's own access log.
    const std::string expected = _road.fullDownload ? "ssoGetCBundleUrl m patch/__list h "
                                                    : "ssoGetCBundleUrl m patch/__list patch/<hash> ";
    if (asked.find(expected) == std::string::npos) out << "asked " << asked << ", not " << expected << "\n";
    if (out.str().empty()) return {};
    return out.str() + "player output:\n" + run.out + run.err + "nginx errors:\n" + Read(_dir / "error.log");
  }

 private:
  static std::string Read(const fs::path& p) { return Platform::FileUtil::ReadAll(p.string()).value_or(""); }

  // The sample's tree (release 2 with a patch from the package's release 1),
  // or a release 3 made without a previous release, so no patch fits.
  bool MakeTree(std::string& why) {
    if (!_road.fullDownload) {
      _tree = kSample + "/cdn";
      return true;
    }
    std::string error;
    auto key = SorvaBuild::LoadBuildKey(kSample + "/resources/HybridCryptoSettings.json", &error);
    if (!key) return why = error, false;
    SorvaBuild::ReleaseInputs in;
    in.hybridID = kHybridID;
    in.version = 3;
    in.metaImages = {kSample + "/meta/SampleGame.meta"};
    in.codeModules = {SAMPLE_MODULE_V3};
    in.cdnDir = _tree = (_dir / "cdn3").string();
    auto made = SorvaBuild::MakeRelease(in, {}, *key);
    if (!made.success) return why = made.error, false;
    return true;
  }

  // The shipped server block with its three marked values changed, inside a
  // main configuration that keeps every nginx file in this folder.
  bool WriteConfigs(std::string& why) {
    std::string site = Read(NGINX_EXAMPLE_CONF);
    _port = FreePort();
    const std::string scheme = _cert ? "https" : "http";
    const std::string base = scheme + "://127.0.0.1:" + std::to_string(_port);
    std::string listen = "listen 127.0.0.1:" + std::to_string(_port);
    if (_cert) {
      std::ofstream(_dir / "cert.pem") << _cert->certPem;
      std::ofstream(_dir / "key.pem") << _cert->keyPem;
      listen += " ssl;\n    ssl_certificate " + (_dir / "cert.pem").string() + ";\n    ssl_certificate_key " +
                (_dir / "key.pem").string();
    }
    if (!ReplaceOnce(site, "listen 8080", listen) || !ReplaceOnce(site, "alias /srv/sorva-cdn/;", "alias " + _tree + "/;") ||
        !ReplaceOnce(site, "http://127.0.0.1:8080/cdn/", base + "/cdn/"))
      return why = std::string("the example configuration lost a value the test changes: ") + NGINX_EXAMPLE_CONF, false;
    std::ofstream(_dir / "site.conf") << site;
    const std::string d = _dir.string();
    std::ofstream(_dir / "nginx.conf")
        << "daemon off;\nworker_processes 1;\npid " << d << "/nginx.pid;\nerror_log " << d << "/error.log;\n"
        // As root the workers would otherwise run as nobody, who cannot enter the test's private folder.
        << (::geteuid() == 0 ? "user root;\n" : "") << "events { worker_connections 64; }\nhttp {\n"
        << "  access_log " << d << "/access.log;\n"
        << "  client_body_temp_path " << d << "/body;\n  proxy_temp_path " << d << "/proxy;\n"
        << "  fastcgi_temp_path " << d << "/fastcgi;\n  uwsgi_temp_path " << d << "/uwsgi;\n"
        << "  scgi_temp_path " << d << "/scgi;\n  include " << d << "/site.conf;\n}\n";

    auto config = nlohmann::ordered_json::parse(Read(kSample + "/resources/RuntimeData.json"), nullptr, false);
    if (config.is_discarded()) return why = "the sample's RuntimeData does not parse", false;
    config["_serverSSOUrls"] = {base + "/sso/"};
    std::ofstream(_dir / "RuntimeData.json") << config.dump(2);
    return true;
  }

  // What nginx was asked, in order: SSO actions, and content paths below the
  // HybridID folder ("m", "patch/__list", "patch/<hash>", "h").
  std::string Asked() {
    static const std::regex line(R"re("(?:GET|POST) /(sso|cdn)/([^ ?]*)\S* HTTP/[0-9.]+" (\d+))re");
    std::istringstream log(Read(_dir / "access.log"));
    std::string asked;
    for (std::string l; std::getline(log, l);) {
      std::smatch m;
      if (!std::regex_search(l, m, line)) continue;
      std::string what = m[2];
      const std::string prefix = "android/" + kHybridID + "/";
      if (what.rfind(prefix, 0) == 0) what = what.substr(prefix.size());
      if (what.rfind("patch/", 0) == 0 && what != "patch/__list") what = "patch/<hash>";
      asked += what + (m[3] == "200" ? "" : "(" + m[3].str() + ")") + " ";
    }
    return asked;
  }

  fs::path _dir;
  Road _road;
  const Testkit::LoopbackCert* _cert;
  int _port = -1;
  std::string _tree;
};

constexpr Road kRoads[] = {{"patch", false}, {"full download", true}};

TEST(NginxLaunch, ThePlayerPatchesAndDownloadsFromNginxOverHttp) {
  if (Nginx().empty()) GTEST_SKIP() << "needs nginx (scripts/setup.sh installs it)";
  for (const Road& road : kRoads) {
    TempDir tmp;
    EXPECT_EQ(NginxLaunch(tmp.path(), road).Run(), "") << road.name;
  }
}

TEST(NginxLaunch, ThePlayerPatchesAndDownloadsFromNginxOverHttpsWithATrustedCertificate) {
  if (Nginx().empty()) GTEST_SKIP() << "needs nginx (scripts/setup.sh installs it)";
  for (const Road& road : kRoads) {
    TempDir tmp;
    const auto cert = Testkit::LoopbackCert::SelfSigned();
    ASSERT_TRUE(cert.Valid());
    const fs::path report = tmp / "report.txt";
    auto outcome = Testkit::RunTrustingCert(cert, [&] {
      const std::string why = NginxLaunch(tmp.path(), road, &cert).Run();
      std::ofstream(report) << why;
      return why.empty() ? 0 : 1;
    });
    if (!outcome.skipped.empty()) GTEST_SKIP() << "HTTPS row: " << outcome.skipped;
    EXPECT_EQ(outcome.code, 0) << road.name << ": " << Platform::FileUtil::ReadAll(report.string()).value_or("");
  }
}

}  // namespace
