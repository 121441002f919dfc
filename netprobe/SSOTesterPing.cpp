/*
 * Tests one SSO host with a single ICMP echo sent from a task of its own. DoStartTest stores the
 * host and starts Ping, which blocks for the reply and reports it through FinishAttempt under the
 * attempt number taken at the start. _pm guards the host and the task handle, because the starting
 * thread, callers of Host and OnFinish may meet there.
 */
#include "netprobe/SSOTesterPing.h"

#include "netprobe/SSOTesterTraceroute.h"

namespace SorvaHybrid {

using SorvaHot::SSOTester::TestStatus;

TestStatus SSOTesterPing::StatusOf(IPStatus status) {
  switch (status) {
    case IPStatus::Success: return TestStatus::Success;
    case IPStatus::DestinationNetworkUnreachable:
    case IPStatus::DestinationHostUnreachable:
    case IPStatus::DestinationProtocolUnreachable:
    case IPStatus::DestinationPortUnreachable:
    case IPStatus::BadOption:
    case IPStatus::BadRoute:
    case IPStatus::BadDestination:
    case IPStatus::DestinationUnreachable:
    case IPStatus::BadHeader:
    case IPStatus::DestinationScopeMismatch: return TestStatus::InvalidUrl;
    case IPStatus::TimedOut:
    case IPStatus::TtlExpired:
    case IPStatus::TtlReassemblyTimeExceeded:
    case IPStatus::TimeExceeded: return TestStatus::Timeout;
    // Everything not listed above ends here, such as 11006 or -1 in the test table.
    default: return TestStatus::Error;
  }
}

std::string SSOTesterPing::Host() const {
  std::lock_guard<std::mutex> lock(_pm);
  return _host;
}

void SSOTesterPing::DoStartTest() {
  const std::string host = GetHost(Url());
  // Read before the task starts: read inside Ping, it could already be the number of a later
  // attempt.
  const uint64_t attempt = CurrentAttempt();
  auto self = std::static_pointer_cast<SSOTesterPing>(shared_from_this());
  {
    std::lock_guard<std::mutex> lock(_pm);
    _host = host;
  }
  try {
    ProbeTask task = ProbeTask::Run([self, attempt, host] { self->Ping(attempt, host); });
    std::lock_guard<std::mutex> lock(_pm);
    _pingTask = task;
  } catch (...) {
    {
      // This lock ends before FinishTest: OnFinish takes _pm too, and a std::mutex must not be
      // locked twice by one thread.
      std::lock_guard<std::mutex> lock(_pm);
      _pingTask = {};
    }
    FinishTest(TestStatus::Error,
               "Create task exception: " + SorvaHot::SSOTester::DescribeException(std::current_exception()),
               std::nullopt);
  }
}

void SSOTesterPing::Ping(uint64_t attempt, const std::string& host) {
  PingReply reply;
  try {
    reply = IcmpEcho::Send(host, _TIMEOUT, SSOTesterTraceroute::_SENDBUFFER);
  } catch (...) {
    // No answer object: the watchdog finishes this tester.
    return;
  }
  if (reply.Status == IPStatus::Success) {
    // Tenths of milliseconds: the ping set ranks by round-trip time.
    FinishAttempt(attempt, TestStatus::Success, std::nullopt, std::nullopt, reply.RoundtripTime * 10);
    return;
  }
  FinishAttempt(attempt, StatusOf(reply.Status), IPStatusName(reply.Status), std::nullopt);
}

void SSOTesterPing::DoStopTest() {
  // The echo in flight is left to time out; its late reply changes nothing.
  FinishTest(TestStatus::Error, "Stopped under DoStopTest command", std::nullopt);
}

void SSOTesterPing::OnFinish() {
  std::lock_guard<std::mutex> lock(_pm);
  _pingTask = {};
}

}  // namespace SorvaHybrid
