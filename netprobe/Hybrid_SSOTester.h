#pragma once
// The diagnostics screen's HTTP tester: the same probe, a reply record with
// the content-delivery members, and a numbered result callback per finish.
#include <atomic>
#include <functional>

#include "netprobe/RespondObject.h"
#include "netprobe/SSOHttpTester.h"

namespace SorvaHybrid {

class Hybrid_SSOTester
    : public SorvaHot::SSOTester::SSOHttpTester<Hybrid_SSOTester, RespondObjectCDN> {
 public:
  using ResultCallback = std::function<void(int32_t id, int32_t result)>;

  // The id the next constructed tester takes.
  static inline std::atomic<int32_t> TestId{0};
  int32_t CurTestId = -1;

  // Receives (CurTestId, 1 passed / 0 not) once per finished attempt, on the
  // finishing thread: any thread.
  static void SetRetCallback(ResultCallback callback);
  static ResultCallback RetCallback();

  Hybrid_SSOTester() { CurTestId = TestId.fetch_add(1); }
  std::string TesterName() const override { return "HybridWebRequest"; }

 protected:
  void OnFinish() override;
};

}  // namespace SorvaHybrid
