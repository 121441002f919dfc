#pragma once
// ICMP echo tester: one echo request per SSO host, ranked by round-trip time.
#include <mutex>
#include <string>

#include "netprobe/IcmpEcho.h"
#include "netprobe/ProbeTask.h"
#include "netprobe/SSOTesterBase.h"

namespace SorvaHybrid {

class SSOTesterPing : public SorvaHot::SSOTester::SSOTesterBase<SSOTesterPing> {
 public:
  static constexpr int _TIMEOUT = 10000;

  std::string TesterName() const override { return "Ping"; }
  std::string Host() const;

  // The tester status an echo reply status gives.
  static SorvaHot::SSOTester::TestStatus StatusOf(IPStatus status);

 protected:
  void DoStartTest() override;
  void DoStopTest() override;
  void OnFinish() override;

 private:
  void Ping(uint64_t attempt, const std::string& host);

  mutable std::mutex _pm;
  std::string _host;
  ProbeTask _pingTask;
};

}  // namespace SorvaHybrid
