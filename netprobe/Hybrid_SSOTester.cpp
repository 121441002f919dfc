#include "netprobe/Hybrid_SSOTester.h"

#include <mutex>

namespace SorvaHybrid {
namespace {
std::mutex g_callbackMutex;
Hybrid_SSOTester::ResultCallback g_callback;
}  // namespace

void Hybrid_SSOTester::SetRetCallback(ResultCallback callback) {
  std::lock_guard<std::mutex> lock(g_callbackMutex);
  g_callback = std::move(callback);
}

Hybrid_SSOTester::ResultCallback Hybrid_SSOTester::RetCallback() {
  std::lock_guard<std::mutex> lock(g_callbackMutex);
  return g_callback;
}

void Hybrid_SSOTester::OnFinish() {
  if (auto callback = RetCallback()) callback(CurTestId, Passed() ? 1 : 0);
}

}  // namespace SorvaHybrid
