// Downloads one large body from a loopback server with the web client (into
// memory and into /dev/null) and with `curl -s -o /dev/null`, interleaved,
// and prints the best throughput of each and the ratios to curl's.
// Usage: bench_net [MiB=256] [rounds=3]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/net/WebClient.h"
#include "testkit/LoopbackServer.h"
#include "testkit/LoopbackWait.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Seconds for one web-client download, or a negative value on failure.
double WebClientRun(const std::string& url, const char* file, uint64_t size) {
  Platform::WebClient client;
  bool done = false;
  bool ok = false;
  auto onDone = [&](const Platform::DownloadCompletedEventArgs& a) {
    done = true;
    // Only the in-memory result has its length checked; a download to a file counts as good when
    // it reports no error.
    ok = !a.Error && (file || a.Result.size() == size);
  };
  client.DownloadDataCompleted = onDone;
  client.DownloadFileCompleted = onDone;
  auto start = Clock::now();
  bool started = file ? client.DownloadFileAsync(url, file) : client.DownloadDataAsync(url);
  // A download that did not start skips the wait. Otherwise the main thread is pumped until the
  // callback sets done, or the wait gives up at its limit of 300.
  if (!started || !Testkit::PumpMainThreadUntil([&] { return done; }, 300) || !ok) return -1;
  return Seconds(start);
}

// The time includes starting the shell and the curl process, while the web client runs inside this
// process.
double CurlRun(const std::string& url) {
  std::string cmd = "curl -s -o /dev/null " + url;
  auto start = Clock::now();
  if (std::system(cmd.c_str()) != 0) return -1;
  return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  uint64_t size = mib * 1024 * 1024;
  if (std::system("curl --version > /dev/null 2>&1") != 0) {
    std::fprintf(stderr, "curl is not installed\n");
    return 1;
  }
  Testkit::LoopbackServer server;
  server.Route("/blob", {.generatedSize = size});
  std::string url = server.Url("/blob");

  // Start values far above a real run, so the first round replaces them.
  double bestCurl = 1e9, bestMemory = 1e9, bestFile = 1e9;
  for (int i = 0; i < rounds; ++i) {
    double c = CurlRun(url);
    double m = WebClientRun(url, nullptr, size);
    double f = WebClientRun(url, "/dev/null", size);
    // Checked after all three runs, so the message shows each time and a negative one marks what
    // failed.
    if (c < 0 || m < 0 || f < 0) {
      std::fprintf(stderr, "a download failed (curl %.3f, memory %.3f, file %.3f)\n", c, m, f);
      return 1;
    }
    std::printf("round %d: curl %.3f s, web client to memory %.3f s, to /dev/null %.3f s\n", i + 1, c, m, f);
    bestCurl = std::min(bestCurl, c);
    bestMemory = std::min(bestMemory, m);
    bestFile = std::min(bestFile, f);
  }
  // 256 MiB in 0.5 s gives 512 MiB/s.
  auto rate = [&](double s) { return static_cast<double>(mib) / s; };
  std::printf("%llu MiB, best of %d\n", static_cast<unsigned long long>(mib), rounds);
  std::printf("curl -s -o /dev/null    %8.1f MiB/s\n", rate(bestCurl));
  // Both sides move the same size, so curl's time over ours equals our throughput over curl's:
  // 0.20 s against 0.25 s prints 0.80, and above 1 the web client is faster.
  std::printf("web client, memory      %8.1f MiB/s  ratio %.2f\n", rate(bestMemory), bestCurl / bestMemory);
  std::printf("web client, /dev/null   %8.1f MiB/s  ratio %.2f\n", rate(bestFile), bestCurl / bestFile);
  return 0;
}
