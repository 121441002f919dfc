#include "netprobe/IcmpEcho.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstring>
#include <sstream>
#include <thread>

#include "netprobe/NetnsLab.h"

namespace SorvaHybrid {
namespace {

using Testing::NetnsLab;

const std::vector<uint8_t> kPayload = [] {
  const char* d = "abcdefghijklmnopqrstuvwxyz012345";
  return std::vector<uint8_t>(d, d + 32);
}();

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

// What iputils ping reports for one echo request: a status and who answered.
std::pair<IPStatus, std::string> PingOracle(const NetnsLab& lab, const std::string& target, std::optional<int> ttl) {
  std::vector<std::string> argv = {"ping", "-n", "-c", "1", "-W", "1"};
  if (ttl) argv.insert(argv.end(), {"-t", std::to_string(*ttl)});
  argv.push_back(target);
  const auto r = lab.Exec("c", argv);
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    auto w = Words(line);
    std::string from;
    if (line.find("bytes from ") != std::string::npos && w.size() > 3) {
      from = w[3];
      if (!from.empty() && from.back() == ':') from.pop_back();
      return {IPStatus::Success, from};
    }
    if (w.size() > 2 && w[0] == "From") {
      from = w[1];
      auto has = [&](const char* t) { return line.find(t) != std::string::npos; };
      if (has("Time to live exceeded") || has("Hop limit")) return {IPStatus::TtlExpired, from};
      if (has("Destination Host Unreachable") || has("Address unreachable"))
        return {IPStatus::DestinationHostUnreachable, from};
      if (has("Destination Net Unreachable") || has("No route")) return {IPStatus::DestinationNetworkUnreachable, from};
      if (has("Packet filtered") || has("Administratively prohibited")) return {IPStatus::DestinationProhibited, from};
      return {IPStatus::IcmpError, from};
    }
  }
  return {IPStatus::TimedOut, ""};
}

class IcmpLab : public ::testing::TestWithParam<IcmpSocketKind> {
 protected:
  void SetUp() override {
    if (auto why = NetnsLab::Unavailable()) GTEST_SKIP() << *why;
    if (!Testing::HaveTool("ping")) GTEST_SKIP() << "needs ping (iputils-ping)";
    IcmpEcho::SetSocketKind(GetParam());
  }
  void TearDown() override { IcmpEcho::SetSocketKind(IcmpSocketKind::Auto); }
};

TEST_P(IcmpLab, LoopbackAnswers) {
  NetnsLab lab;
  ASSERT_TRUE(lab.Loopback());
  ASSERT_TRUE(lab.Enter("l"));
  for (const char* target : {"127.0.0.1", "::1", "127.0.0.5"}) {
    const PingReply r = IcmpEcho::Send(target, 2000, kPayload);
    EXPECT_EQ(IPStatusName(r.Status), "Success") << target;
    EXPECT_EQ(r.Address, target);
    EXPECT_GE(r.RoundtripTime, 0);
  }
}

// A reply already queued when the probe first looks counts, even when the
// deadline has passed by then (a probe thread descheduled after sending).
TEST_P(IcmpLab, AQueuedReplyCountsPastTheDeadline) {
  NetnsLab lab;
  ASSERT_TRUE(lab.Loopback());
  ASSERT_TRUE(lab.Enter("l"));
  // On loopback the reply is queued before sendto returns, so with no time
  // at all left it is there at the first look; a few tries absorb a reply
  // that is not.
  int answered = 0;
  for (int i = 0; i < 10; ++i)
    if (IcmpEcho::Send("127.0.0.1", 0, kPayload).Status == IPStatus::Success) ++answered;
  EXPECT_GT(answered, 0);
}

// Every destination of the routed lab, compared with ping in the same
// namespace: the same status and the same answering address.
TEST_P(IcmpLab, RepliesMatchPing) {
  NetnsLab lab;
  ASSERT_TRUE(lab.Routed());
  ASSERT_TRUE(lab.Enter("c"));
  struct Case {
    const char* name;
    const char* target;
    std::optional<int> ttl;
    IPStatus expected;
  };
  const std::vector<Case> cases = {
      {"server", "10.71.2.2", {}, IPStatus::Success},
      {"router", "10.71.1.1", {}, IPStatus::Success},
      {"ttl expired", "10.71.2.2", 1, IPStatus::TtlExpired},
      {"unreachable", "10.71.3.5", {}, IPStatus::DestinationHostUnreachable},
      {"prohibited", "10.71.4.5", {}, IPStatus::DestinationProhibited},
      {"blackhole", "10.71.5.5", {}, IPStatus::TimedOut},
      {"silent host", "10.71.6.2", {}, IPStatus::TimedOut},
      {"v6 server", "fd71:2::2", {}, IPStatus::Success},
      {"v6 hop limit", "fd71:2::2", 1, IPStatus::TtlExpired},
      {"v6 no route", "fd71:3::5", {}, IPStatus::DestinationNetworkUnreachable},
      {"v6 prohibited", "fd71:4::5", {}, IPStatus::DestinationProhibited},
  };
  // In parallel: the silent cases each wait out their timeout.
  std::vector<PingReply> got(cases.size());
  std::vector<std::pair<IPStatus, std::string>> oracle(cases.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < cases.size(); ++i) {
    threads.emplace_back([&, i] {
      PingOptions o;
      o.Ttl = cases[i].ttl;
      got[i] = IcmpEcho::Send(cases[i].target, 1000, kPayload, o);
    });
  }
  for (auto& t : threads) t.join();
  for (size_t i = 0; i < cases.size(); ++i) oracle[i] = PingOracle(lab, cases[i].target, cases[i].ttl);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(IPStatusName(got[i].Status), IPStatusName(cases[i].expected));
    EXPECT_EQ(IPStatusName(got[i].Status), IPStatusName(oracle[i].first)) << "ping disagrees";
    EXPECT_EQ(got[i].Address, oracle[i].second);
  }
}

// Hop by hop against traceroute -I: the answering address per TTL and the
// unreachable markers. One probe at a time: the router sends route errors
// (unreachable, prohibit) at a burst of five and then one a second.
TEST_P(IcmpLab, HopsMatchTraceroute) {
  if (!Testing::HaveTool("traceroute")) GTEST_SKIP() << "needs traceroute";
  NetnsLab lab;
  ASSERT_TRUE(lab.Routed());
  ASSERT_TRUE(lab.Enter("c"));
  for (const char* target : {"10.71.2.2", "10.71.3.5", "10.71.4.5", "10.71.6.2", "fd71:2::2"}) {
    SCOPED_TRACE(target);
    const auto tr = lab.Exec("c", {"traceroute", "-I", "-n", "-N", "1", "-q", "1", "-w", "1", "-m", "3", target});
    std::istringstream in(tr.out);
    int hops = 0;
    for (std::string line; std::getline(in, line);) {
      auto w = Words(line);
      if (w.empty() || !std::isdigit(static_cast<unsigned char>(w[0][0]))) continue;
      const int hop = std::stoi(w[0]);
      ++hops;
      PingOptions o;
      o.Ttl = hop;
      o.DontFragment = true;
      const PingReply r = IcmpEcho::Send(target, 1000, kPayload, o);
      if (w[1] == "*") {
        EXPECT_EQ(IPStatusName(r.Status), "TimedOut") << line;
        continue;
      }
      EXPECT_EQ(r.Address, w[1]) << line;
      const std::string marker = w.back();
      IPStatus expected = r.Address == target ? IPStatus::Success : IPStatus::TtlExpired;
      if (marker == "!H") expected = IPStatus::DestinationHostUnreachable;
      if (marker == "!N") expected = IPStatus::DestinationNetworkUnreachable;
      if (marker == "!X") expected = IPStatus::DestinationProhibited;
      EXPECT_EQ(IPStatusName(r.Status), IPStatusName(expected)) << line;
    }
    EXPECT_GT(hops, 0) << tr.out;
  }
}

// The silent host's namespace reads our requests and answers with forgeries;
// none of them may count as a reply. The genuine one proves they arrive.
TEST_P(IcmpLab, ForgedRepliesNeverPass) {
  NetnsLab lab;
  ASSERT_TRUE(lab.Routed());
  enum Kind { WrongSource, WrongId, WrongSeq, WrongPayload, ErrorOtherSeq, ErrorOtherDest, Genuine, kKinds };
  const char* names[] = {"wrong source", "wrong id", "wrong seq", "wrong payload", "error quoting other seq",
                         "error quoting other destination", "genuine"};
  std::atomic<bool> ready{false}, stop{false};
  std::thread forger([&] {
    if (!NetnsLab::EnterNamed(lab.Name("q"))) return;
    const int in = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    const int out = socket(AF_INET, SOCK_RAW, IPPROTO_RAW);  // IP header ours
    ready = true;
    auto sum = [](const uint8_t* d, size_t n) {
      uint32_t s = 0;
      for (size_t i = 0; i + 1 < n; i += 2) s += (d[i] << 8) | d[i + 1];
      if (n & 1) s += d[n - 1] << 8;
      while (s >> 16) s = (s & 0xffff) + (s >> 16);
      return htons(static_cast<uint16_t>(~s));
    };
    auto ipHeader = [](uint8_t* h, const char* src, const char* dst, size_t total) {
      std::memset(h, 0, 20);
      h[0] = 0x45;
      h[2] = total >> 8;
      h[3] = total & 0xff;
      h[8] = 64;
      h[9] = IPPROTO_ICMP;
      inet_pton(AF_INET, src, h + 12);
      inet_pton(AF_INET, dst, h + 16);
    };
    while (!stop) {
      pollfd p{in, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      uint8_t req[1500];
      const ssize_t n = recv(in, req, sizeof req, 0);
      if (n < 28 || req[20] != ICMP_ECHO) continue;
      const uint8_t* icmp = req + 20;
      const size_t icmpLen = static_cast<size_t>(n) - 20;
      const int kind = icmp[8] - '0';  // the case rides in the first payload byte
      if (kind < 0 || kind >= kKinds) continue;
      uint8_t pkt[1500];
      size_t len;
      const char* src = kind == WrongSource ? "10.71.6.9" : "10.71.6.2";
      if (kind == ErrorOtherSeq || kind == ErrorOtherDest) {
        uint8_t* e = pkt + 20;
        std::memset(e, 0, 8);
        e[0] = kind == ErrorOtherSeq ? ICMP_TIME_EXCEEDED : ICMP_DEST_UNREACH;
        e[1] = kind == ErrorOtherSeq ? 0 : ICMP_HOST_UNREACH;
        std::memcpy(e + 8, req, 28);  // quoted IP header + 8 bytes of our request
        if (kind == ErrorOtherSeq) e[8 + 20 + 7] ^= 1;
        if (kind == ErrorOtherDest) inet_pton(AF_INET, "10.71.2.2", e + 8 + 16);
        len = 20 + 8 + 28;
        const uint16_t c = sum(e, len - 20);
        std::memcpy(e + 2, &c, 2);
      } else {
        uint8_t* r = pkt + 20;
        std::memcpy(r, icmp, icmpLen);
        r[0] = ICMP_ECHOREPLY;
        r[2] = r[3] = 0;
        if (kind == WrongId) r[4] ^= 0x5a;
        if (kind == WrongSeq) r[7] ^= 1;
        if (kind == WrongPayload) r[icmpLen - 1] ^= 1;
        len = 20 + icmpLen;
        const uint16_t c = sum(r, icmpLen);
        std::memcpy(r + 2, &c, 2);
      }
      ipHeader(pkt, src, "10.71.1.2", len);
      sockaddr_in to{};
      to.sin_family = AF_INET;
      inet_pton(AF_INET, "10.71.1.2", &to.sin_addr);
      sendto(out, pkt, len, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    close(in);
    close(out);
  });
  while (!ready) std::this_thread::yield();
  ASSERT_TRUE(lab.Enter("c"));
  std::vector<PingReply> got(kKinds);
  std::vector<std::thread> senders;
  for (int k = 0; k < kKinds; ++k) {
    senders.emplace_back([&, k] {
      std::vector<uint8_t> payload = kPayload;
      payload[0] = static_cast<uint8_t>('0' + k);
      got[k] = IcmpEcho::Send("10.71.6.2", 1500, payload);
    });
  }
  for (auto& s : senders) s.join();
  stop = true;
  forger.join();
  for (int k = 0; k < kKinds; ++k) {
    SCOPED_TRACE(names[k]);
    EXPECT_EQ(IPStatusName(got[k].Status), k == Genuine ? "Success" : "TimedOut");
  }
  EXPECT_EQ(got[Genuine].Address, "10.71.6.2");
}

INSTANTIATE_TEST_SUITE_P(Sockets, IcmpLab, ::testing::Values(IcmpSocketKind::Raw, IcmpSocketKind::Datagram),
                         [](const auto& info) { return info.param == IcmpSocketKind::Raw ? "Raw" : "Datagram"; });

TEST(IcmpStatus, ErrorMessagesMapOntoStatuses) {
  struct Case {
    bool v6;
    int type, code;
    IPStatus expected;
  };
  const std::vector<Case> cases = {
      {false, 3, 0, IPStatus::DestinationNetworkUnreachable}, {false, 3, 1, IPStatus::DestinationHostUnreachable},
      {false, 3, 2, IPStatus::DestinationProtocolUnreachable}, {false, 3, 3, IPStatus::DestinationPortUnreachable},
      {false, 3, 4, IPStatus::PacketTooBig},                  {false, 3, 5, IPStatus::BadRoute},
      {false, 3, 13, IPStatus::DestinationProhibited},        {false, 11, 0, IPStatus::TtlExpired},
      {false, 11, 1, IPStatus::TtlReassemblyTimeExceeded},    {false, 12, 0, IPStatus::ParameterProblem},
      {false, 4, 0, IPStatus::SourceQuench},                  {true, 1, 0, IPStatus::DestinationNetworkUnreachable},
      {true, 1, 1, IPStatus::DestinationProhibited},          {true, 1, 2, IPStatus::DestinationScopeMismatch},
      {true, 1, 3, IPStatus::DestinationHostUnreachable},     {true, 1, 4, IPStatus::DestinationPortUnreachable},
      {true, 2, 0, IPStatus::PacketTooBig},                   {true, 3, 0, IPStatus::TtlExpired},
      {true, 4, 0, IPStatus::BadHeader},                      {true, 4, 1, IPStatus::UnrecognizedNextHeader},
  };
  for (const auto& c : cases) {
    const IPStatus got = c.v6 ? StatusOfIcmpV6(c.type, c.code) : StatusOfIcmpV4(c.type, c.code);
    EXPECT_EQ(got, c.expected) << (c.v6 ? "v6 " : "v4 ") << c.type << "/" << c.code;
  }
  EXPECT_EQ(IPStatusName(IPStatus::DestinationProhibited), "DestinationProtocolUnreachable");
  EXPECT_EQ(IPStatusName(IPStatus::Unknown), "Unknown");
  EXPECT_EQ(IPStatusName(static_cast<IPStatus>(11001)), "11001");
}

TEST(IcmpStatus, UnusableSocketsFailClearly) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to drop to an unprivileged user";
  // Outside ping_group_range and without CAP_NET_RAW neither socket opens.
  EXPECT_EXIT(
      {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        try {
          IcmpEcho::Send("127.0.0.1", 100, kPayload);
        } catch (const IcmpUnavailable& e) {
          fprintf(stderr, "%s\n", e.what());
          _exit(0);
        }
        _exit(1);
      },
      ::testing::ExitedWithCode(0), "no ICMP socket: datagram .*raw \\(needs CAP_NET_RAW\\)");
}

}  // namespace
}  // namespace SorvaHybrid
