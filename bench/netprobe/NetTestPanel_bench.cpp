// The diagnostics screen's frame while its SSO kind runs, with 500 rows
// against the same screen with 5 rows (all in view). Each round opens the
// screen with one row count, starts the run, lets the SSO kind reach its
// wait for results and then measures the screen's per-frame step in frames in
// which a result report marks it for a redraw without changing a row; the two
// row counts take turns going first. Prints the 500-row step time over the
// 5-row one (goal: about 1, the step must not pay for rows out of view) and
// the heap allocations per step (goal: 0 once the cells exist). For
// reference it also prints the whole engine frame (every behaviour's Update,
// routines, queues), which grows with the number of objects whatever the
// screen does, and the time to open the screen (layout and cells).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/RuntimeData.h"
#include "bench/BenchOptions.h"
#include "netprobe/HybridUI_NetTestPanel.h"
#include "netprobe/Hybrid_SSOTester.h"
#include "netprobe/ProbeTimer.h"
#include "platform/engine/Player.h"
#include "platform/engine/Resources.h"

namespace {

// Allocations made by the main thread while it counts.
thread_local bool t_counting = false;
std::atomic<long> g_allocations{0};

}  // namespace

// Counting replacements of the global allocation functions; GCC cannot see
// that the two are a pair and warns about malloc and free meeting new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (t_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace SorvaHybrid {
// The screen's per-frame step, as the engine calls it.
struct HybridUI_NetTestPanelBench {
  static void Step(HybridUI_NetTestPanel& panel) { panel.Update(); }
};
}  // namespace SorvaHybrid

namespace {

using Clock = std::chrono::steady_clock;
using SorvaHybrid::HybridUI_NetTestPanel;

// A loopback port that listens but never accepts: every probe stays pending,
// so the SSO kind keeps running for as long as a round needs.
class SilentListener {
 public:
  SilentListener() {
    _fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (_fd < 0 || bind(_fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(_fd, 1) != 0 ||
        getsockname(_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      std::perror("listener");
      std::exit(2);
    }
    _port = ntohs(a.sin_port);
  }
  ~SilentListener() { close(_fd); }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/sso/"; }

 private:
  int _fd = -1;
  int _port = 0;
};

struct Figures {
  double openMs = 0;
  double stepNs = 0;
  double allocationsPerStep = 0;
  double engineFrameUs = 0;
  double engineAllocationsPerFrame = 0;
};

Figures Round(Platform::Player& player, const SilentListener& listener, int rows, int frames) {
  const std::vector<std::string> urls(static_cast<size_t>(rows), listener.Url());
  Platform::Resources::Install("RuntimeData", nlohmann::json{{"_serverSSOUrls", urls}}.dump());
  SorvaBuild::RuntimeData::Unload();
  HybridUI_NetTestPanel* panel = HybridUI_NetTestPanel::Instance().Get();
  Figures f;
  auto t0 = Clock::now();
  panel->OnClickBtnOpen();
  f.openMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  panel->OnClickBtnStart();
  // Two 1 s waits, then the probes are out and the kind waits for results.
  for (int i = 0; i < 10 && !SorvaHybrid::Hybrid_SSOTester::Testing(); ++i) player.Step(0.5);
  if (!SorvaHybrid::Hybrid_SSOTester::Testing() || !panel->IsTesting()) {
    std::fprintf(stderr, "the SSO kind did not start\n");
    std::exit(1);
  }
  const auto redraw = SorvaHybrid::TestStateInfoBase::UpdateGameUI();
  for (int i = 0; i < 20; ++i) {  // settle: the first redraws touch every row
    redraw();
    player.Step(1.0 / 60);
  }
  g_allocations = 0;
  t0 = Clock::now();
  t_counting = true;
  for (int i = 0; i < frames; ++i) {
    redraw();
    SorvaHybrid::HybridUI_NetTestPanelBench::Step(*panel);
  }
  t_counting = false;
  f.stepNs = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / frames;
  f.allocationsPerStep = static_cast<double>(g_allocations.load()) / frames;
  g_allocations = 0;
  t0 = Clock::now();
  t_counting = true;
  for (int i = 0; i < frames; ++i) {
    redraw();
    player.Step(1.0 / 60);
  }
  t_counting = false;
  f.engineFrameUs = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / frames;
  f.engineAllocationsPerFrame = static_cast<double>(g_allocations.load()) / frames;
  if (!panel->IsTesting()) {
    std::fprintf(stderr, "the SSO kind ended during the round\n");
    std::exit(1);
  }
  panel->OnClickBtnClose();
  player.Step();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  SorvaBench::BenchOptions options("Diagnostics screen: a frame of the running SSO kind, 500 rows against 5", 7);
  int frames = 2000;
  int rows = 500;
  options.App().add_option("--frames", frames, "frames measured per side and round")->check(CLI::Range(10, 1000000))
      ->capture_default_str();
  options.App().add_option("--rows", rows, "rows of the large side")->check(CLI::Range(6, 100000))->capture_default_str();
  if (auto exit = options.Parse(argc, argv)) return *exit;

  Platform::Player player;
  Platform::Resources::SetFolder(SORVA_BENCH_RESOURCES);
  SorvaHot::SSOTester::ProbeTimer::Install(std::make_shared<SorvaHot::SSOTester::ManualProbeTimer>());
  SilentListener listener;
  HybridUI_NetTestPanel::Show(SorvaHybrid::ENetTestPanelType::Hybrid);
  if (!HybridUI_NetTestPanel::Shown()) {
    std::fprintf(stderr, "no panel template in %s\n", SORVA_BENCH_RESOURCES);
    return 1;
  }
  player.Step();

  std::vector<double> ratios, bigAlloc, smallAlloc, bigStep, smallStep, bigFrame, smallFrame, bigEngineAlloc,
      bigOpen, smallOpen;
  for (int r = 0; r < options.rounds; ++r) {
    Figures big, small;
    if (r % 2 == 0) {
      big = Round(player, listener, rows, frames);
      small = Round(player, listener, 5, frames);
    } else {
      small = Round(player, listener, 5, frames);
      big = Round(player, listener, rows, frames);
    }
    ratios.push_back(big.stepNs / small.stepNs);
    bigAlloc.push_back(big.allocationsPerStep);
    smallAlloc.push_back(small.allocationsPerStep);
    bigStep.push_back(big.stepNs);
    smallStep.push_back(small.stepNs);
    bigFrame.push_back(big.engineFrameUs);
    smallFrame.push_back(small.engineFrameUs);
    bigEngineAlloc.push_back(big.engineAllocationsPerFrame);
    bigOpen.push_back(big.openMs);
    smallOpen.push_back(small.openMs);
  }
  std::printf("rows %d against 5, %d frames per side and round\n", rows, frames);
  SorvaBench::PrintSpread("screen step ratio (large / 5 rows)", ratios, "(goal <= 1.2)");
  SorvaBench::PrintSpread("screen step, large, ns", bigStep, "");
  SorvaBench::PrintSpread("screen step, 5 rows, ns", smallStep, "");
  SorvaBench::PrintSpread("allocations per screen step, large", bigAlloc, "(goal 0)");
  SorvaBench::PrintSpread("allocations per screen step, 5 rows", smallAlloc, "(goal 0)");
  SorvaBench::PrintSpread("whole engine frame, large, us", bigFrame, "");
  SorvaBench::PrintSpread("whole engine frame, 5 rows, us", smallFrame, "");
  SorvaBench::PrintSpread("allocations per engine frame, large", bigEngineAlloc, "");
  SorvaBench::PrintSpread("opening, large, ms", bigOpen, "");
  SorvaBench::PrintSpread("opening, 5 rows, ms", smallOpen, "");
  HybridUI_NetTestPanel::Hide();
  player.Step();
  return 0;
}
