// A probe run costs the slowest server, not the sum: N SSO servers (2 to 16)
// that each answer after 200 ms, probed by one run of the start-up HTTP set.
// Each round measures every server alone and then the whole set, the same
// way (one run of the set), the order flipping every round. Prints the
// run's wall time divided by the slowest single probe, min/median/max per
// server count (goal <= 1.1).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "bench/BenchOptions.h"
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

int main(int argc, char** argv) {
  SorvaBench::BenchOptions options("One probe run of the start-up HTTP set against the slowest single probe", 5);
  std::vector<int> counts = {2, 4, 8, 16};
  options.App()
      .add_option("--servers", counts, "server counts to race, e.g. --servers 2 8 16")
      ->check(CLI::Range(1, 64))
      ->capture_default_str();
  if (auto exit = options.Parse(argc, argv)) return *exit;
  const int maxServers = *std::max_element(counts.begin(), counts.end());
  std::vector<std::unique_ptr<Testkit::LoopbackServer>> servers;
  std::vector<std::string> all;
  std::string config = R"({"_serverSSOUrls":[)";
  for (int i = 0; i < maxServers; ++i) {
    servers.push_back(std::make_unique<Testkit::LoopbackServer>());
    servers.back()->Route("/sso/ssoGetIP", {200, R"({"succ":true,"ip":"127.0.0.1"})", "application/json", {}, 200});
    all.push_back(servers.back()->Url("/sso/"));
    config += (i ? "," : "") + std::string("\"") + all.back() + "\"";
  }
  config += "]}";
  // The build configuration lists the SSO servers, as a real build's does.
  Platform::Resources::Install("RuntimeData", config);
  // The watchdog never matters here; each run is cleared before the next.
  ProbeTimer::Install(std::make_shared<ManualProbeTimer>());

  RunSet(all);  // warm-up: connections, threads
  bool met = true;
  for (int n : counts) {
    const std::vector<std::string> urls(all.begin(), all.begin() + n);
    std::vector<double> ratios;
    for (int round = 0; round < options.rounds; ++round) {
      double slowest = 0, run = 0;
      auto singles = [&] {
        for (auto& url : urls) slowest = std::max(slowest, RunSet({url}));
      };
      if (round % 2 == 0) {
        singles();
        run = RunSet(urls);
      } else {
        run = RunSet(urls);
        singles();
      }
      ratios.push_back(run / slowest);
      std::printf("servers %d, round %d: run %.1f ms, slowest single probe %.1f ms, ratio %.3f\n", n, round + 1, run,
                  slowest, run / slowest);
    }
    const std::string what = "servers " + std::to_string(n) + ", run / slowest single probe";
    SorvaBench::PrintSpread(what.c_str(), ratios, "(goal <= 1.1)");
    met &= SorvaBench::SpreadOf(ratios).median <= 1.1;
  }
  SSOTesterHttpWebRequest::Clear();
  return met ? 0 : 1;
}
