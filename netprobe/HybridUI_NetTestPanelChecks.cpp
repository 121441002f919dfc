// The check routine of each kind of the diagnostics screen, and the state of
// the download check.
#include <atomic>
#include <chrono>

#include "netprobe/HybridNetTestUtility.h"
#include "netprobe/HybridUI_NetTestPanel.h"
#include "netprobe/Hybrid_SSOTester.h"
#include "platform/engine/Routine.h"

namespace SorvaHybrid {
namespace {

// Elapsed times are measured, not waited: a monotonic clock in 100 ns ticks.
double MonotonicTicksNow() {
  using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
  return static_cast<double>(
      std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

std::atomic<uint64_t> g_nextRequestToken{0};

Platform::WaitForSeconds GeneralSpan() { return Platform::WaitForSeconds(HybridNetTestUtility::_GENERAL_SPAN); }

// --- DownloadSupport

// The speed figure counts a nominal size and needs only a body that is not
// empty: this much of a body is all that is kept.
constexpr uint64_t kKeptBodyBytes = static_cast<uint64_t>(DownloadTestInfo::BaseSize);

}  // namespace

void HybridUI_NetTestPanel::DownloadSupport::Request::Stop() {
  if (!client) return;
  client->CancelAsync();
  client.reset();
}

void HybridUI_NetTestPanel::DownloadSupport::Reset() {
  request.Stop();
  downloading = false;
  downloadSuccess = false;
  timestampStart = -1;
  timestampComplete = -1;
  CurTime = 0;
  ResultString.clear();
}

void HybridUI_NetTestPanel::DownloadSupport::CheckTimeCount(double deltaTime) {
  if (!downloading) return;
  CurTime += static_cast<float>(deltaTime);
  if (CurTime > checkTime) {
    downloading = false;
    downloadSuccess = false;
    request.Stop();
  }
}

double HybridUI_NetTestPanel::DownloadSupport::GetDownloadTime() const {
  if (timestampComplete < 0) return -1;
  return timestampComplete - timestampStart;
}

// --- entry points (the kinds' state calls)

void HybridUI_NetTestPanel::DoStartSSOTest(const std::shared_ptr<TestStateInfoBase>& info) {
  if (auto sso = std::dynamic_pointer_cast<NetSSOTestInfo>(info)) StartCoroutine(StartSSOTest(std::move(sso)));
}

void HybridUI_NetTestPanel::DoStartDownloadResTest(const std::shared_ptr<TestStateInfoBase>& info) {
  if (auto download = std::dynamic_pointer_cast<DownloadTestInfo>(info))
    StartCoroutine(StartDownloadResTest(std::move(download)));
}

void HybridUI_NetTestPanel::DoStartGameConnectTest(const std::shared_ptr<TestStateInfoBase>& info) {
  if (auto game = std::dynamic_pointer_cast<GameServerTestInfo>(info))
    StartCoroutine(StartGameConnectRPCTest(std::move(game)));
}

// --- SSO servers

Platform::Routine HybridUI_NetTestPanel::StartSSOTest(std::shared_ptr<NetSSOTestInfo> info) {
  info->SetAllItemsState(ENetTestState::TESTING);
  co_await GeneralSpan();
  // Stops the testers of an earlier run; what they report now carries that
  // run's id and changes no row of this one.
  Hybrid_SSOTester::Clear();
  const uint64_t run = info->BeginRun();
  Hybrid_SSOTester::TestId = 0;  // tester i reports for row i
  Hybrid_SSOTester::SetRetCallback(info->ReportsOfRun(run));
  Hybrid_SSOTester::Init(info->testUrls);
  co_await GeneralSpan();
  Hybrid_SSOTester::TestUrls();
  auto over = [raw = info.get()] { return raw->IsOver(); };
  co_await Platform::WaitUntil(over);
  CheckNextTargetId(true, false);
}

// --- content-delivery probe file

bool HybridUI_NetTestPanel::BeginDownload(const std::string& address) {
  DownloadSupport& d = *dSupport;
  d.downloading = true;
  d.downloadSuccess = false;
  d.timestampStart = MonotonicTicksNow();
  const uint64_t token = ++g_nextRequestToken;
  d.requestToken = token;
  // A client for this request only, kept by the record to stop it.
  d.request.client = std::make_unique<Platform::WebClient>();
  Platform::WebClient& client = *d.request.client;
  client.SetKeepAtMost(kKeptBodyBytes);
  Platform::Handle<HybridUI_NetTestPanel> self(this);
  client.DownloadStringCompleted = [self, token](const Platform::DownloadCompletedEventArgs& completion) {
    if (HybridUI_NetTestPanel* panel = self.Get()) panel->wc_complateStringDownload(token, completion);
  };
  if (client.DownloadStringAsync(address)) return true;
  d.request.client.reset();
  d.downloading = false;  // not an address that can be requested: a failed download
  return false;
}

void HybridUI_NetTestPanel::wc_complateStringDownload(uint64_t requestToken,
                                                      const Platform::DownloadCompletedEventArgs& completion) {
  if (!dSupport || requestToken != dSupport->requestToken || !dSupport->downloading) return;
  DownloadSupport& d = *dSupport;
  d.request.client.reset();  // done: nothing left to stop
  if (completion.Cancelled || completion.Error) {
    d.downloading = false;
    d.downloadSuccess = false;
    return;
  }
  d.ResultString = completion.Result;
  d.timestampComplete = MonotonicTicksNow();
  d.downloading = false;
  d.downloadSuccess = true;
}

Platform::Routine HybridUI_NetTestPanel::StartDownloadResTest(std::shared_ptr<DownloadTestInfo> info) {
  co_await GeneralSpan();
  if (!info->testUrls || info->testUrls->empty()) {
    info->SetAllItemsState(ENetTestState::FAILED);
    CheckNextTargetId(true, false);
    co_return;
  }
  const std::vector<std::string> urls = *info->testUrls;
  auto settled = [this] { return !dSupport || !dSupport->downloading; };
  for (size_t i = 0; i < urls.size(); ++i) {
    const auto row = static_cast<int32_t>(i);
    info->SetUrlIsTesting(row);
    if (dSupport)
      dSupport->SetNewUrl(urls[i]);
    else
      dSupport.emplace(urls[i]);
    BeginDownload(urls[i]);
    co_await Platform::WaitUntil(settled);
    const bool ok = dSupport && !dSupport->ResultString.empty();
    info->SetTestResult(row, ok ? ENetTestState::SUCCESS : ENetTestState::FAILED);
    if (ok) info->SetDownloadTime(row, dSupport->GetDownloadTime());
  }
  auto over = [raw = info.get()] { return raw->IsOver(); };
  co_await Platform::WaitUntil(over);
  CheckNextTargetId(true, false);
}

// --- game servers (the hot side's test)

Platform::Routine HybridUI_NetTestPanel::StartGameConnectRPCTest(std::shared_ptr<GameServerTestInfo> info) {
  co_await GeneralSpan();
  if (info->testUrls && !info->testUrls->empty()) {
    // The hot side may report late, from any thread, after a Stop or after
    // this panel is gone: reports of an older run, or for a gone info, drop.
    auto report = info->ReportsOfRun(info->BeginRun());
    HybridNetTestUtility::StartRPCNetTest(*info->testUrls,
                                          [report](int32_t index, bool reached) { report(index, reached ? 1 : 0); });
    info->SetAllItemsState(ENetTestState::TESTING);
    SetDirty(true);  // the rows show "Testing" now, not at the first report
    auto over = [raw = info.get()] { return raw->IsOver(); };
    co_await Platform::WaitUntil(over);
  } else {
    info->SetAllItemsState(ENetTestState::FAILED);
  }
  CheckNextTargetId(true, false);
}

}  // namespace SorvaHybrid
