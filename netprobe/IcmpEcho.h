#pragma once
// ICMP echo over the system's sockets, for the ping and traceroute testers.
// Datagram ICMP sockets are used where net.ipv4.ping_group_range admits the
// process, raw sockets where it holds CAP_NET_RAW; otherwise Send fails with
// IcmpUnavailable. A reply counts only when it answers the request we sent:
// an echo reply from the probed address with our id, sequence and payload, or
// an error message whose quoted header is our request.
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace SorvaHybrid {

// Status of an echo reply; codes and names as the diagnostics print them.
enum class IPStatus : int32_t {
  Unknown = -1,
  Success = 0,
  DestinationNetworkUnreachable = 11002,
  DestinationHostUnreachable = 11003,
  DestinationProtocolUnreachable = 11004,
  DestinationProhibited = 11004,
  DestinationPortUnreachable = 11005,
  NoResources = 11006,
  BadOption = 11007,
  HardwareError = 11008,
  PacketTooBig = 11009,
  TimedOut = 11010,
  BadRoute = 11012,
  TtlExpired = 11013,
  TtlReassemblyTimeExceeded = 11014,
  ParameterProblem = 11015,
  SourceQuench = 11016,
  BadDestination = 11018,
  DestinationUnreachable = 11040,
  TimeExceeded = 11041,
  BadHeader = 11042,
  UnrecognizedNextHeader = 11043,
  IcmpError = 11044,
  DestinationScopeMismatch = 11045,
};

// The status's name; a code outside the list gives its decimal digits.
std::string IPStatusName(IPStatus status);

// Maps an ICMP error message (type, code) onto a status.
IPStatus StatusOfIcmpV4(int type, int code);
IPStatus StatusOfIcmpV6(int type, int code);

struct PingOptions {
  std::optional<int> Ttl;  // the system default when absent
  bool DontFragment = false;
};

struct PingReply {
  IPStatus Status = IPStatus::Unknown;
  std::string Address;        // who answered; empty when nothing did
  int64_t RoundtripTime = 0;  // whole milliseconds, monotonic clock
};

// The echo facility could not be used at all (no socket, bad address).
class IcmpUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class IcmpSocketKind { Auto, Datagram, Raw };

class IcmpEcho {
 public:
  // Sends one echo request to <host> (an address literal or a name, resolved
  // first) and waits up to <timeoutMs> for its reply. Blocks the caller.
  static PingReply Send(const std::string& host, int timeoutMs, std::span<const uint8_t> payload,
                        const PingOptions& options = {});
  // Tests: force one socket kind.
  static void SetSocketKind(IcmpSocketKind kind);
};

}  // namespace SorvaHybrid
