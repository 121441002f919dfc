#include "netprobe/IcmpEcho.h"

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <netdb.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace SorvaHybrid {
namespace {

std::atomic<IcmpSocketKind> g_kind{IcmpSocketKind::Auto};
std::atomic<uint16_t> g_sequence{0};
std::atomic<uint16_t> g_idCounter{0};

using Clock = std::chrono::steady_clock;

struct Target {
  sockaddr_storage addr{};
  socklen_t len = 0;
  int family = AF_INET;
  std::string text;
};

std::string AddressText(const sockaddr* sa) {
  char buf[INET6_ADDRSTRLEN] = {};
  if (sa->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, buf, sizeof buf);
  else if (sa->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, buf, sizeof buf);
  return buf;
}

bool SameAddress(const sockaddr* a, const Target& t) {
  if (a->sa_family != t.family) return false;
  if (t.family == AF_INET)
    return reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in*>(&t.addr)->sin_addr.s_addr;
  return std::memcmp(&reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr,
                     &reinterpret_cast<const sockaddr_in6*>(&t.addr)->sin6_addr, sizeof(in6_addr)) == 0;
}

Target Resolve(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_RAW;
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* res = nullptr;
  int rc = getaddrinfo(host.c_str(), nullptr, &hints, &res);
  if (rc != 0 || !res) {
    hints.ai_flags = 0;  // a namespace with only loopback has no "configured" address
    rc = getaddrinfo(host.c_str(), nullptr, &hints, &res);
  }
  if (rc != 0 || !res) throw IcmpUnavailable("cannot resolve " + host + ": " + gai_strerror(rc));
  Target t;
  std::memcpy(&t.addr, res->ai_addr, res->ai_addrlen);
  t.len = res->ai_addrlen;
  t.family = res->ai_family;
  freeaddrinfo(res);
  t.text = AddressText(reinterpret_cast<sockaddr*>(&t.addr));
  return t;
}

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

int OpenSocket(int family, bool& raw) {
  const int proto = family == AF_INET ? static_cast<int>(IPPROTO_ICMP) : static_cast<int>(IPPROTO_ICMPV6);
  const IcmpSocketKind kind = g_kind.load();
  int dgramErr = 0, rawErr = 0;
  if (kind != IcmpSocketKind::Raw) {
    int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, proto);
    if (fd >= 0) {
      raw = false;
      return fd;
    }
    dgramErr = errno;
  }
  if (kind != IcmpSocketKind::Datagram) {
    int fd = ::socket(family, SOCK_RAW | SOCK_CLOEXEC, proto);
    if (fd >= 0) {
      raw = true;
      return fd;
    }
    rawErr = errno;
  }
  std::string why = "no ICMP socket:";
  if (kind != IcmpSocketKind::Raw)
    why += std::string(" datagram (net.ipv4.ping_group_range) ") + std::strerror(dgramErr) + ";";
  if (kind != IcmpSocketKind::Datagram) why += std::string(" raw (needs CAP_NET_RAW) ") + std::strerror(rawErr);
  throw IcmpUnavailable(why);
}

void SetOptions(int fd, int family, bool raw, const PingOptions& o) {
  if (family == AF_INET) {
    if (o.Ttl) setsockopt(fd, IPPROTO_IP, IP_TTL, &*o.Ttl, sizeof(int));
    int pmtu = o.DontFragment ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT;
    setsockopt(fd, IPPROTO_IP, IP_MTU_DISCOVER, &pmtu, sizeof pmtu);
    if (!raw) {
      int on = 1;
      setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
    }
  } else {
    if (o.Ttl) setsockopt(fd, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &*o.Ttl, sizeof(int));
    int pmtu = o.DontFragment ? IPV6_PMTUDISC_DO : IPV6_PMTUDISC_DONT;
    setsockopt(fd, IPPROTO_IPV6, IPV6_MTU_DISCOVER, &pmtu, sizeof pmtu);
    int on = 1;
    if (o.DontFragment) setsockopt(fd, IPPROTO_IPV6, IPV6_DONTFRAG, &on, sizeof on);
    if (!raw) setsockopt(fd, IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on);
  }
}

uint16_t Checksum(const uint8_t* data, size_t len) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < len; i += 2) sum += (data[i] << 8) | data[i + 1];
  if (len & 1) sum += data[len - 1] << 8;
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  return htons(static_cast<uint16_t>(~sum));
}

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// The local-send failures that are answers, not faults.
std::optional<IPStatus> StatusOfSendErrno(int err) {
  switch (err) {
    case ENETUNREACH: return IPStatus::DestinationNetworkUnreachable;
    case EHOSTUNREACH: return IPStatus::DestinationHostUnreachable;
    case EACCES:
    case EPERM: return IPStatus::DestinationProhibited;
    case EMSGSIZE: return IPStatus::PacketTooBig;
    case ENOBUFS:
    case ENOMEM: return IPStatus::NoResources;
    default: return std::nullopt;
  }
}

struct Probe {
  const Target& target;
  bool raw;
  uint16_t id;  // ours on raw sockets; the kernel's on datagram sockets
  uint16_t seq;
  std::span<const uint8_t> payload;
};

// An echo reply body (ICMP header first) that answers our request.
bool IsOurEcho(const Probe& p, const uint8_t* icmp, size_t len, bool checkId) {
  const uint8_t replyType = p.target.family == AF_INET ? ICMP_ECHOREPLY : ICMP6_ECHO_REPLY;
  if (len != 8 + p.payload.size() || icmp[0] != replyType || icmp[1] != 0) return false;
  if (checkId && Get16(icmp + 4) != p.id) return false;
  if (Get16(icmp + 6) != p.seq) return false;
  return std::memcmp(icmp + 8, p.payload.data(), p.payload.size()) == 0;
}

// A quoted echo request (ICMP header first) that is ours.
bool IsOurRequest(const Probe& p, const uint8_t* icmp, size_t len, bool checkId) {
  const uint8_t requestType = p.target.family == AF_INET ? ICMP_ECHO : ICMP6_ECHO_REQUEST;
  if (len < 8 || icmp[0] != requestType) return false;
  if (checkId && Get16(icmp + 4) != p.id) return false;
  return Get16(icmp + 6) == p.seq;
}

// Raw sockets see every ICMP message of the host: keep only ours.
std::optional<PingReply> ParseRaw(const Probe& p, const uint8_t* buf, size_t len, const sockaddr* from) {
  PingReply r;
  r.Address = AddressText(from);
  if (p.target.family == AF_INET) {
    if (len < sizeof(iphdr)) return std::nullopt;
    const size_t ihl = (buf[0] & 0x0f) * 4u;
    if (ihl < 20 || len < ihl + 8) return std::nullopt;
    const uint8_t* icmp = buf + ihl;
    const size_t icmpLen = len - ihl;
    if (icmp[0] == ICMP_ECHOREPLY) {
      if (!SameAddress(from, p.target) || !IsOurEcho(p, icmp, icmpLen, true)) return std::nullopt;
      r.Status = IPStatus::Success;
      return r;
    }
    if (icmp[0] != ICMP_DEST_UNREACH && icmp[0] != ICMP_TIME_EXCEEDED && icmp[0] != ICMP_PARAMETERPROB &&
        icmp[0] != ICMP_SOURCE_QUENCH)
      return std::nullopt;
    const uint8_t* quoted = icmp + 8;
    const size_t quotedLen = icmpLen - 8;
    if (quotedLen < 20) return std::nullopt;
    const size_t qihl = (quoted[0] & 0x0f) * 4u;
    if (qihl < 20 || quotedLen < qihl + 8 || quoted[9] != IPPROTO_ICMP) return std::nullopt;
    in_addr qdst;
    std::memcpy(&qdst, quoted + 16, 4);
    if (qdst.s_addr != reinterpret_cast<const sockaddr_in*>(&p.target.addr)->sin_addr.s_addr) return std::nullopt;
    if (!IsOurRequest(p, quoted + qihl, quotedLen - qihl, true)) return std::nullopt;
    r.Status = StatusOfIcmpV4(icmp[0], icmp[1]);
    return r;
  }
  // ICMPv6 raw sockets deliver the message without the IPv6 header.
  if (len < 8) return std::nullopt;
  if (buf[0] == ICMP6_ECHO_REPLY) {
    if (!SameAddress(from, p.target) || !IsOurEcho(p, buf, len, true)) return std::nullopt;
    r.Status = IPStatus::Success;
    return r;
  }
  if (buf[0] < 1 || buf[0] > 4) return std::nullopt;
  const uint8_t* quoted = buf + 8;
  if (len < 8 + 40 + 8 || quoted[6] != IPPROTO_ICMPV6) return std::nullopt;
  if (std::memcmp(quoted + 24, &reinterpret_cast<const sockaddr_in6*>(&p.target.addr)->sin6_addr, 16) != 0)
    return std::nullopt;
  if (!IsOurRequest(p, quoted + 40, len - 48, true)) return std::nullopt;
  r.Status = StatusOfIcmpV6(buf[0], buf[1]);
  return r;
}

// Datagram sockets: the kernel matches errors to our socket and queues them
// with the quoted request and the original destination.
std::optional<PingReply> ReadErrorQueue(const Probe& p, int fd) {
  uint8_t data[512];
  uint8_t control[512];
  sockaddr_storage dest{};
  iovec iov{data, sizeof data};
  msghdr msg{};
  msg.msg_name = &dest;
  msg.msg_namelen = sizeof dest;
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  const ssize_t n = recvmsg(fd, &msg, MSG_ERRQUEUE | MSG_DONTWAIT);
  if (n < 0) return std::nullopt;
  const sock_extended_err* ee = nullptr;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
    if ((c->cmsg_level == SOL_IP && c->cmsg_type == IP_RECVERR) ||
        (c->cmsg_level == SOL_IPV6 && c->cmsg_type == IPV6_RECVERR))
      ee = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(c));
  }
  if (!ee) return std::nullopt;
  if (msg.msg_namelen > 0 && !SameAddress(reinterpret_cast<sockaddr*>(&dest), p.target)) return std::nullopt;
  if (!IsOurRequest(p, data, static_cast<size_t>(n), false)) return std::nullopt;
  PingReply r;
  if (ee->ee_origin == SO_EE_ORIGIN_ICMP || ee->ee_origin == SO_EE_ORIGIN_ICMP6) {
    const sockaddr* offender = SO_EE_OFFENDER(ee);
    r.Address = offender->sa_family == AF_UNSPEC ? p.target.text : AddressText(offender);
    r.Status = ee->ee_origin == SO_EE_ORIGIN_ICMP ? StatusOfIcmpV4(ee->ee_type, ee->ee_code)
                                                 : StatusOfIcmpV6(ee->ee_type, ee->ee_code);
    return r;
  }
  if (ee->ee_origin == SO_EE_ORIGIN_LOCAL) {
    r.Address = p.target.text;
    r.Status = StatusOfSendErrno(static_cast<int>(ee->ee_errno)).value_or(IPStatus::IcmpError);
    return r;
  }
  return std::nullopt;
}

}  // namespace

std::string IPStatusName(IPStatus s) {
  switch (s) {
    case IPStatus::Unknown: return "Unknown";
    case IPStatus::Success: return "Success";
    case IPStatus::DestinationNetworkUnreachable: return "DestinationNetworkUnreachable";
    case IPStatus::DestinationHostUnreachable: return "DestinationHostUnreachable";
    case IPStatus::DestinationProtocolUnreachable: return "DestinationProtocolUnreachable";
    case IPStatus::DestinationPortUnreachable: return "DestinationPortUnreachable";
    case IPStatus::NoResources: return "NoResources";
    case IPStatus::BadOption: return "BadOption";
    case IPStatus::HardwareError: return "HardwareError";
    case IPStatus::PacketTooBig: return "PacketTooBig";
    case IPStatus::TimedOut: return "TimedOut";
    case IPStatus::BadRoute: return "BadRoute";
    case IPStatus::TtlExpired: return "TtlExpired";
    case IPStatus::TtlReassemblyTimeExceeded: return "TtlReassemblyTimeExceeded";
    case IPStatus::ParameterProblem: return "ParameterProblem";
    case IPStatus::SourceQuench: return "SourceQuench";
    case IPStatus::BadDestination: return "BadDestination";
    case IPStatus::DestinationUnreachable: return "DestinationUnreachable";
    case IPStatus::TimeExceeded: return "TimeExceeded";
    case IPStatus::BadHeader: return "BadHeader";
    case IPStatus::UnrecognizedNextHeader: return "UnrecognizedNextHeader";
    case IPStatus::IcmpError: return "IcmpError";
    case IPStatus::DestinationScopeMismatch: return "DestinationScopeMismatch";
  }
  return std::to_string(static_cast<int32_t>(s));
}

IPStatus StatusOfIcmpV4(int type, int code) {
  switch (type) {
    case ICMP_DEST_UNREACH:
      switch (code) {
        case ICMP_NET_UNREACH:
        case ICMP_NET_UNKNOWN:
        case ICMP_NET_UNR_TOS: return IPStatus::DestinationNetworkUnreachable;
        case ICMP_HOST_UNREACH:
        case ICMP_HOST_UNKNOWN:
        case ICMP_HOST_ISOLATED:
        case ICMP_HOST_UNR_TOS: return IPStatus::DestinationHostUnreachable;
        case ICMP_PROT_UNREACH: return IPStatus::DestinationProtocolUnreachable;
        case ICMP_PORT_UNREACH: return IPStatus::DestinationPortUnreachable;
        case ICMP_FRAG_NEEDED: return IPStatus::PacketTooBig;
        case ICMP_SR_FAILED: return IPStatus::BadRoute;
        case ICMP_NET_ANO:
        case ICMP_HOST_ANO:
        case ICMP_PKT_FILTERED: return IPStatus::DestinationProhibited;
        default: return IPStatus::DestinationUnreachable;
      }
    case ICMP_TIME_EXCEEDED:
      return code == ICMP_EXC_FRAGTIME ? IPStatus::TtlReassemblyTimeExceeded : IPStatus::TtlExpired;
    case ICMP_PARAMETERPROB: return IPStatus::ParameterProblem;
    case ICMP_SOURCE_QUENCH: return IPStatus::SourceQuench;
    default: return IPStatus::IcmpError;
  }
}

IPStatus StatusOfIcmpV6(int type, int code) {
  switch (type) {
    case ICMP6_DST_UNREACH:
      switch (code) {
        case ICMP6_DST_UNREACH_NOROUTE: return IPStatus::DestinationNetworkUnreachable;
        case ICMP6_DST_UNREACH_ADMIN:
        case 5:  // source address failed ingress/egress policy
        case 6:  // reject route to destination
          return IPStatus::DestinationProhibited;
        case ICMP6_DST_UNREACH_BEYONDSCOPE: return IPStatus::DestinationScopeMismatch;
        case ICMP6_DST_UNREACH_ADDR: return IPStatus::DestinationHostUnreachable;
        case ICMP6_DST_UNREACH_NOPORT: return IPStatus::DestinationPortUnreachable;
        default: return IPStatus::DestinationUnreachable;
      }
    case ICMP6_PACKET_TOO_BIG: return IPStatus::PacketTooBig;
    case ICMP6_TIME_EXCEEDED:
      return code == ICMP6_TIME_EXCEED_REASSEMBLY ? IPStatus::TtlReassemblyTimeExceeded : IPStatus::TtlExpired;
    case ICMP6_PARAM_PROB:
      switch (code) {
        case ICMP6_PARAMPROB_HEADER: return IPStatus::BadHeader;
        case ICMP6_PARAMPROB_NEXTHEADER: return IPStatus::UnrecognizedNextHeader;
        default: return IPStatus::BadOption;
      }
    default: return IPStatus::IcmpError;
  }
}

void IcmpEcho::SetSocketKind(IcmpSocketKind kind) { g_kind.store(kind); }

PingReply IcmpEcho::Send(const std::string& host, int timeoutMs, std::span<const uint8_t> payload,
                         const PingOptions& options) {
  const Target target = Resolve(host);
  bool raw = false;
  Socket sock(OpenSocket(target.family, raw));
  SetOptions(sock.fd(), target.family, raw, options);

  Probe p{target, raw, 0, 0, payload};
  p.id = static_cast<uint16_t>((static_cast<unsigned>(getpid()) << 4) ^ g_idCounter.fetch_add(1));
  p.seq = g_sequence.fetch_add(1);
  std::vector<uint8_t> packet(8 + payload.size());
  packet[0] = target.family == AF_INET ? ICMP_ECHO : ICMP6_ECHO_REQUEST;
  packet[4] = p.id >> 8;
  packet[5] = p.id & 0xff;
  packet[6] = p.seq >> 8;
  packet[7] = p.seq & 0xff;
  std::memcpy(packet.data() + 8, payload.data(), payload.size());
  // The kernel sums ICMPv6 and datagram packets itself.
  if (target.family == AF_INET && raw) {
    const uint16_t sum = Checksum(packet.data(), packet.size());
    std::memcpy(packet.data() + 2, &sum, 2);
  }

  const auto start = Clock::now();
  const auto deadline = start + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  auto elapsedMs = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  };
  if (::sendto(sock.fd(), packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&target.addr),
               target.len) < 0) {
    const int err = errno;
    if (auto status = StatusOfSendErrno(err)) return PingReply{*status, target.text, elapsedMs()};
    throw IcmpUnavailable(std::string("sendto ") + target.text + ": " + std::strerror(err));
  }

  // Past the deadline what is already queued still counts: a probe thread
  // descheduled after sending must not turn a reply that came in time into
  // a timeout. Raw sockets see every ICMP message of the host, so the look
  // past the deadline is bounded.
  int queuedLooks = 64;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 && queuedLooks-- <= 0) return PingReply{IPStatus::TimedOut, "", 0};
    pollfd pfd{sock.fd(), POLLIN, 0};
    const int rc = ::poll(&pfd, 1, left <= 0 ? 0 : static_cast<int>(left));
    if (rc < 0) {
      if (errno == EINTR) continue;
      throw IcmpUnavailable(std::string("poll: ") + std::strerror(errno));
    }
    if (rc == 0) {
      if (left <= 0) return PingReply{IPStatus::TimedOut, "", 0};
      continue;
    }
    if (!raw && (pfd.revents & POLLERR)) {
      if (auto r = ReadErrorQueue(p, sock.fd())) {
        r->RoundtripTime = elapsedMs();
        return *r;
      }
    }
    if (pfd.revents & POLLIN) {
      uint8_t buf[2048];
      sockaddr_storage from{};
      socklen_t fromLen = sizeof from;
      const ssize_t n = ::recvfrom(sock.fd(), buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                                   &fromLen);
      if (n < 0) continue;
      const auto* fromSa = reinterpret_cast<const sockaddr*>(&from);
      std::optional<PingReply> r;
      if (raw) {
        r = ParseRaw(p, buf, static_cast<size_t>(n), fromSa);
      } else if (SameAddress(fromSa, target) && IsOurEcho(p, buf, static_cast<size_t>(n), false)) {
        r = PingReply{IPStatus::Success, AddressText(fromSa), 0};
      }
      if (r) {
        r->RoundtripTime = elapsedMs();
        return *r;
      }
    }
  }
}

}  // namespace SorvaHybrid
