#pragma once
// Traceroute tester: walks the route to each SSO host with growing TTL and
// keeps the hops as a text log. The host name is resolved through
// HostResolver, off the main thread; the tester is Pending meanwhile.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "netprobe/IcmpEcho.h"
#include "netprobe/ProbeTask.h"
#include "netprobe/SSOTesterBase.h"

namespace SorvaHybrid {

class SSOTesterTraceroute : public SorvaHot::SSOTester::SSOTesterBase<SSOTesterTraceroute> {
 public:
  static constexpr const char* _DATA = "abcdefghijklmnopqrstuvwxyz012345";
  static constexpr int32_t _MAX_HOPS = 128;
  static constexpr const char* _TIMEOUT_ADDRESS = "*";
  static constexpr int64_t _TIMEOUT_DELAY = -1;
  static constexpr const char* _TIMEOUT_DELAY_DESC = "*";
  static constexpr int32_t _REQUEST_TIMEOUT = 600;
  // The echo payload: the bytes of _DATA. Trivially destructible, so a probe
  // thread still running while the process exits never reads a destroyed
  // buffer; callers pass it on as a span.
  static constexpr std::array<uint8_t, 32> _SENDBUFFER = [] {
    std::array<uint8_t, 32> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(_DATA[i]);
    return bytes;
  }();
  static_assert(std::char_traits<char>::length(_DATA) == _SENDBUFFER.size());

  class RouteNode {
   public:
    RouteNode(int32_t hop, std::string address, int64_t delay, IPStatus status)
        : _hop(hop), _address(std::move(address)), _delay(delay), _status(status) {}
    int32_t Hop() const { return _hop; }
    const std::string& Address() const { return _address; }
    int64_t Delay() const { return _delay; }
    IPStatus Status() const { return _status; }
    // "{hop:4} {delay:8} {address} {status}", delay "*" when 0 or less.
    std::string Print() const;

   private:
    int32_t _hop;
    std::string _address;
    int64_t _delay;
    IPStatus _status;
  };

  std::string TesterName() const override { return "Traceroute"; }
  std::string HostName() const;
  std::string HostAddress() const;
  // The current attempt's trace has written its first line: the lookup is
  // over and the trace loop has begun (or already ended).
  bool TraceStarted() const;

  // Runs the whole trace of the current attempt on the calling thread.
  void TraceRoute();

 protected:
  void DoStartTest() override;
  void DoStopTest() override;
  void OnFinish() override;

 private:
  // The log and hop state of one attempt; the trace loop and the stop both
  // write it, under its lock.
  struct Trace {
    std::mutex m;
    uint64_t attempt = 0;
    std::string address;
    std::optional<std::string> log;
    bool hopInFlight = false;
    bool dropped = false;
    void AppendLine(const std::string& line) { *log += line + "\n"; }
  };

  void OnResolved(uint64_t attempt, const std::string& name, std::optional<std::vector<std::string>> addresses,
                  const std::string& error);
  static RouteNode GetTraceRoute(const std::string& host, int hop);
  void RunTrace(const std::shared_ptr<Trace>& trace);

  mutable std::mutex _tm;
  std::string _hostName;
  std::string _hostAddress;
  std::shared_ptr<Trace> _trace;
  ProbeTask _controlTask;
};

}  // namespace SorvaHybrid
