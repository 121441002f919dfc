// A probe run costs the slowest server, not the sum: eight SSO servers that
// each answer after 200 ms, probed by one run of the start-up HTTP set.
// Prints the run's wall time divided by the slowest single probe (goal <= 1.1).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "netprobe/SSOTesterHttpWebRequest.h"
#include "platform/engine/Resources.h"
#include "testkit/LoopbackServer.h"

using namespace SorvaHot::SSOTester;
using Clock = std::chrono::steady_clock;

namespace {

double RunSet(const std::vector<std::string>& urls) {
  SSOTesterHttpWebRequest::Clear();
  SSOTesterHttpWebRequest::Init(urls);
  const auto start = Clock::now();
  SSOTesterHttpWebRequest::TestUrls();
  while (!SSOTesterHttpWebRequest::AllFinished()) std::this_thread::sleep_for(std::chrono::microseconds(200));
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (SSOTesterHttpWebRequest::PassedCollection().size() != urls.size()) std::fprintf(stderr, "a probe failed\n");
  return ms;
}

}  // namespace

int main() {
  constexpr int kServers = 8, kRounds = 5;
  std::vector<std::unique_ptr<Testkit::LoopbackServer>> servers;
  std::vector<std::string> urls;
  std::string config = R"({"_serverSSOUrls":[)";
  for (int i = 0; i < kServers; ++i) {
    servers.push_back(std::make_unique<Testkit::LoopbackServer>());
    servers.back()->Route("/sso/ssoGetIP", {200, R"({"succ":true,"ip":"127.0.0.1"})", "application/json", {}, 200});
    urls.push_back(servers.back()->Url("/sso/"));
    config += (i ? "," : "") + std::string("\"") + urls.back() + "\"";
  }
  config += "]}";
  // The build configuration lists the SSO servers, as a real build's does.
  Platform::Resources::Install("RuntimeData", config);
  // The watchdog never matters here; each run is cleared before the next.
  ProbeTimer::Install(std::make_shared<ManualProbeTimer>());

  RunSet(urls);  // warm-up: connections, threads
  double slowestSingle = 0, worstRatio = 0, sumRatio = 0;
  for (int round = 0; round < kRounds; ++round) {
    double slowest = 0;
    for (auto& url : urls) slowest = std::max(slowest, RunSet({url}));
    const double run = RunSet(urls);
    const double ratio = run / slowest;
    slowestSingle = std::max(slowestSingle, slowest);
    worstRatio = std::max(worstRatio, ratio);
    sumRatio += ratio;
    std::printf("round %d: run %.1f ms, slowest single probe %.1f ms, ratio %.3f\n", round, run, slowest, ratio);
  }
  std::printf("servers %d, mean ratio %.3f, worst ratio %.3f (goal <= 1.1)\n", kServers, sumRatio / kRounds,
              worstRatio);
  SSOTesterHttpWebRequest::Clear();
  return sumRatio / kRounds <= 1.1 ? 0 : 1;
}
