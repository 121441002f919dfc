/*
 * Traces the route to a host by sending echoes with TTL 1, 2, 3 and so on until the host itself
 * answers. DoStartTest asks for the address, OnResolved builds a Trace for the attempt and starts
 * RunTrace on a task, and RunTrace appends a line per hop that GetTraceRoute returns. _tm guards
 * the tester's own fields and trace->m guards the log and flags of a trace; the code takes them
 * one after the other, never nested. A stop or finish sets dropped, which the loop reads between
 * hops.
 */
#include "netprobe/SSOTesterTraceroute.h"

#include <chrono>
#include <stdexcept>

#include "netprobe/HybridNetworkUrlTester.h"

namespace SorvaHybrid {

using SorvaHot::SSOTester::DescribeException;
using SorvaHot::SSOTester::TestStatus;

namespace {

// Pads but never cuts: hop 12345 in a column of 4 keeps its five digits and pushes the rest right.
std::string PadLeft(const std::string& s, size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

bool IsBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

}  // namespace

std::string SSOTesterTraceroute::RouteNode::Print() const {
  const std::string delay = _delay <= 0 ? _TIMEOUT_DELAY_DESC : std::to_string(_delay) + "ms";
  return PadLeft(std::to_string(_hop), 4) + " " + PadLeft(delay, 8) + " " + _address + " " + IPStatusName(_status);
}

std::string SSOTesterTraceroute::HostName() const {
  std::lock_guard<std::mutex> lock(_tm);
  return _hostName;
}

std::string SSOTesterTraceroute::HostAddress() const {
  std::lock_guard<std::mutex> lock(_tm);
  return _hostAddress;
}

bool SSOTesterTraceroute::TraceStarted() const {
  std::shared_ptr<Trace> trace;
  {
    std::lock_guard<std::mutex> lock(_tm);
    trace = _trace;
  }
  if (!trace || trace->attempt != CurrentAttempt()) return false;
  std::lock_guard<std::mutex> lock(trace->m);
  return trace->log.has_value();
}

void SSOTesterTraceroute::DoStartTest() {
  const std::string name = GetHost(Url());
  {
    std::lock_guard<std::mutex> lock(_tm);
    _hostName = name;
    _hostAddress.clear();
  }
  // A URL without a host ends here, inside the start call and before any lookup.
  if (IsBlank(name)) {
    FinishTest(TestStatus::Error, "Get host address for " + name + " failed", std::nullopt);
    return;
  }
  // A name can take seconds to resolve: look it up off the main thread and
  // go on from its answer. An answer for an attempt that is over changes
  // nothing.
  const uint64_t attempt = CurrentAttempt();
  auto self = std::static_pointer_cast<SSOTesterTraceroute>(shared_from_this());
  HostResolver::Current()->Resolve(
      name, [self, attempt, name](std::optional<std::vector<std::string>> addresses, std::string error) {
        self->OnResolved(attempt, name, std::move(addresses), std::move(error));
      });
}

void SSOTesterTraceroute::OnResolved(uint64_t attempt, const std::string& name,
                                     std::optional<std::vector<std::string>> addresses, const std::string& error) {
  // Tested before _hostAddress is written, so a late answer leaves the address of a stopped tester
  // empty.
  if (attempt != CurrentAttempt() || Finished()) return;
  // A lookup that broke is told apart from a name with no address: _NO_ADDRESS and an empty list
  // both go on with a blank address and end in the message below.
  if (!addresses && error != HostResolver::_NO_ADDRESS) {
    const auto raised = std::make_exception_ptr(std::runtime_error("resolving " + name + ": " + error));
    FinishAttempt(attempt, TestStatus::Error, "Exception: " + DescribeException(raised), std::nullopt);
    return;
  }
  const std::string address = addresses && !addresses->empty() ? addresses->front() : std::string();
  {
    std::lock_guard<std::mutex> lock(_tm);
    _hostAddress = address;
  }
  if (IsBlank(address)) {
    FinishAttempt(attempt, TestStatus::Error, "Get host address for " + name + " failed", std::nullopt);
    return;
  }
  auto trace = std::make_shared<Trace>();
  trace->attempt = attempt;
  trace->address = address;
  auto self = std::static_pointer_cast<SSOTesterTraceroute>(shared_from_this());
  {
    std::lock_guard<std::mutex> lock(_tm);
    // Stored before the task runs, so that DoStopTest and OnFinish can find the trace and drop it
    // from the first hop on.
    _trace = trace;
  }
  try {
    ProbeTask task = ProbeTask::Run([self, trace] { self->RunTrace(trace); });
    std::lock_guard<std::mutex> lock(_tm);
    _controlTask = task;
  } catch (...) {
    {
      std::lock_guard<std::mutex> lock(_tm);
      _controlTask = {};
    }
    FinishAttempt(attempt, TestStatus::Error,
                  "Create task exception: " + DescribeException(std::current_exception()), std::nullopt);
  }
}

void SSOTesterTraceroute::TraceRoute() {
  std::shared_ptr<Trace> trace;
  {
    std::lock_guard<std::mutex> lock(_tm);
    trace = _trace;
    if (!trace || trace->attempt != CurrentAttempt()) {
      trace = std::make_shared<Trace>();
      trace->attempt = CurrentAttempt();
      trace->address = _hostAddress;
      _trace = trace;
    }
  }
  RunTrace(trace);
}

void SSOTesterTraceroute::RunTrace(const std::shared_ptr<Trace>& trace) {
  {
    std::lock_guard<std::mutex> lock(trace->m);
    // AppendLine dereferences log, so it must hold a string first. From here on a stop reports the
    // log instead of its bare message.
    trace->log = std::string();
    trace->AppendLine("Host=" + trace->address);
  }
  // Hops run from 1 to 127, as _MAX_HOPS itself is excluded.
  for (int hop = 1; hop < _MAX_HOPS; ++hop) {
    {
      std::lock_guard<std::mutex> lock(trace->m);
      if (!trace->dropped) trace->hopInFlight = true;
    }
    std::optional<RouteNode> node;
    try {
      // Sent without the lock, so a stop need not wait up to 600 ms for the reply.
      node = GetTraceRoute(trace->address, hop);
    } catch (...) {
      std::lock_guard<std::mutex> lock(trace->m);
      trace->AppendLine("GetTraceRoute(" + trace->address + ", " + std::to_string(hop) +
                        ") throws: " + DescribeException(std::current_exception()));
      trace->hopInFlight = false;
    }
    std::unique_lock<std::mutex> lock(trace->m);
    if (!node || !trace->hopInFlight || trace->dropped) {
      trace->AppendLine("Trace task or node is invalid");
      const std::string text = *trace->log;
      // Unlocked before finishing, because OnFinish locks trace->m again.
      lock.unlock();
      FinishAttempt(trace->attempt, TestStatus::Error, text, std::nullopt);
      return;
    }
    trace->AppendLine(node->Print());
    // Only an answer from the target ends the walk; a timeout or an unreachable report is logged
    // and the next TTL is tried.
    if (node->Status() == IPStatus::Success) {
      trace->AppendLine("Finish");
      const std::string text = *trace->log;
      lock.unlock();
      FinishAttempt(trace->attempt, TestStatus::Success, std::string(), text);
      return;
    }
    trace->hopInFlight = false;
  }
  // Past the last hop the watchdog finishes the tester.
}

SSOTesterTraceroute::RouteNode SSOTesterTraceroute::GetTraceRoute(const std::string& host, int hop) {
  PingOptions options;
  // The router that counts the TTL down to 0 answers TtlExpired, so TTL 2 shows the second router
  // on the way.
  options.Ttl = hop;
  options.DontFragment = true;
  const auto start = std::chrono::steady_clock::now();
  const PingReply reply = IcmpEcho::Send(host, _REQUEST_TIMEOUT, _SENDBUFFER, options);
  // Cut to whole milliseconds: a reply after 0.7 ms gives 0, which Print shows as *.
  const int64_t elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  // Comes before the address check, which would otherwise turn a timeout without an address into
  // an exception and end the trace.
  if (reply.Status == IPStatus::TimedOut) return RouteNode(hop, _TIMEOUT_ADDRESS, _TIMEOUT_DELAY, IPStatus::TimedOut);
  if (reply.Address.empty()) throw std::runtime_error("echo reply without an address");
  return RouteNode(hop, reply.Address, elapsed, reply.Status);
}

void SSOTesterTraceroute::DoStopTest() {
  std::shared_ptr<Trace> trace;
  {
    std::lock_guard<std::mutex> lock(_tm);
    trace = _trace;
  }
  if (trace && trace->attempt == CurrentAttempt()) {
    std::unique_lock<std::mutex> lock(trace->m);
    // Set even if the loop has not written its first line, so a trace that starts late ends at its
    // first hop.
    trace->dropped = true;
    if (trace->log) {
      trace->AppendLine("Stopped under DoStopTest command");
      const std::string text = *trace->log;
      lock.unlock();
      FinishTest(TestStatus::Error, text, std::nullopt);
      return;
    }
  }
  FinishTest(TestStatus::Error, "Stopped under DoStopTest command", std::nullopt);
}

void SSOTesterTraceroute::OnFinish() {
  std::shared_ptr<Trace> trace;
  {
    std::lock_guard<std::mutex> lock(_tm);
    trace = _trace;
    _controlTask = {};
  }
  // Ends the trace loop at its next step; a hop in flight finishes on its own.
  if (trace) {
    std::lock_guard<std::mutex> lock(trace->m);
    trace->dropped = true;
  }
}

}  // namespace SorvaHybrid
