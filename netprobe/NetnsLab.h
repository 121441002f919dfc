#pragma once
// Test support: network namespaces built by a test and removed again. Names
// carry the process id ("snp<pid><role>"); a namespace whose process is gone
// is swept by the next lab, so a crashed test leaves nothing behind for long.
//
// Loopback lab: one namespace with lo up. Routed lab: client - router - server
// on 10.71.1.0/24 and 10.71.2.0/24 (fd71:1::/64, fd71:2::/64), a silent host
// "quiet" on 10.71.6.0/24, and router routes: 10.71.3.0/24 unreachable,
// 10.71.4.0/24 prohibit, 10.71.5.0/24 blackhole.
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace SorvaHybrid::Testing {

struct CommandResult {
  int rc = -1;
  std::string out;
};

// Runs argv[0] found on PATH, no shell; stdout and stderr captured together.
inline CommandResult RunCommand(const std::vector<std::string>& argv) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
  posix_spawn_file_actions_adddup2(&fa, pipefd[1], 2);
  posix_spawn_file_actions_addclose(&fa, pipefd[0]);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(pipefd[1]);
  CommandResult r;
  if (rc != 0) {
    close(pipefd[0]);
    return r;
  }
  char buf[4096];
  ssize_t n;
  while ((n = read(pipefd[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
  close(pipefd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

inline bool HaveTool(const std::string& tool) {
  for (const char* dir : {"/usr/bin/", "/usr/sbin/", "/bin/", "/sbin/"})
    if (access((std::string(dir) + tool).c_str(), X_OK) == 0) return true;
  return false;
}

class NetnsLab {
 public:
  // Why namespaces cannot be made here, or nothing when they can. Being root
  // is not enough: a container may withhold CAP_SYS_ADMIN, CAP_NET_ADMIN or
  // CAP_NET_RAW, so the first call tries once what the labs do.
  static std::optional<std::string> Unavailable() {
    static const std::optional<std::string> why = Probe();
    return why;
  }

  NetnsLab() { Sweep(); }
  ~NetnsLab() {
    for (auto& ns : _made) RunCommand({"ip", "netns", "del", ns});
  }
  NetnsLab(const NetnsLab&) = delete;
  NetnsLab& operator=(const NetnsLab&) = delete;

  std::string Name(const std::string& role) const { return "snp" + std::to_string(getpid()) + role; }

  bool Loopback() {
    return Add("l") && Ip("l", {"link", "set", "lo", "up"}) &&
           Sysctl("l", "net.ipv4.ping_group_range=0 2147483647");
  }

  bool Routed() {
    // No duplicate detection anywhere, link-local addresses included, so
    // IPv6 works as soon as the links are up.
    for (const char* role : {"c", "r", "s", "q"})
      if (!Add(role) || !Ip(role, {"link", "set", "lo", "up"}) || !Sysctl(role, "net.ipv6.conf.all.accept_dad=0") ||
          !Sysctl(role, "net.ipv6.conf.default.accept_dad=0"))
        return false;
    bool ok = Link("c", "r", "10.71.1.2/24", "10.71.1.1/24", "fd71:1::2/64", "fd71:1::1/64") &&
              Link("s", "r", "10.71.2.2/24", "10.71.2.1/24", "fd71:2::2/64", "fd71:2::1/64") &&
              Link("q", "r", "10.71.6.2/24", "10.71.6.1/24", "fd71:6::2/64", "fd71:6::1/64");
    ok = ok && Ip("c", {"route", "add", "default", "via", "10.71.1.1"}) &&
         Ip("c", {"-6", "route", "add", "default", "via", "fd71:1::1"}) &&
         Ip("s", {"route", "add", "default", "via", "10.71.2.1"}) &&
         Ip("s", {"-6", "route", "add", "default", "via", "fd71:2::1"}) &&
         Ip("q", {"route", "add", "default", "via", "10.71.6.1"}) &&
         Ip("q", {"-6", "route", "add", "default", "via", "fd71:6::1"});
    ok = ok && Sysctl("r", "net.ipv4.ip_forward=1") && Sysctl("r", "net.ipv6.conf.all.forwarding=1") &&
         Sysctl("r", "net.ipv4.icmp_ratelimit=0") && Sysctl("r", "net.ipv6.icmp.ratelimit=0") &&
         Sysctl("s", "net.ipv4.icmp_ratelimit=0") && Sysctl("q", "net.ipv4.icmp_echo_ignore_all=1") &&
         Sysctl("q", "net.ipv6.icmp.echo_ignore_all=1") &&
         Sysctl("c", "net.ipv4.ping_group_range=0 2147483647");
    ok = ok && Ip("r", {"route", "add", "unreachable", "10.71.3.0/24"}) &&
         Ip("r", {"route", "add", "prohibit", "10.71.4.0/24"}) &&
         Ip("r", {"route", "add", "blackhole", "10.71.5.0/24"}) &&
         Ip("r", {"-6", "route", "add", "unreachable", "fd71:3::/64"}) &&
         Ip("r", {"-6", "route", "add", "prohibit", "fd71:4::/64"});
    return ok && Reachable("c", "fd71:2::2") && Reachable("q", "fd71:6::1") && Reachable("c", "10.71.2.2");
  }

  // Waits (a few seconds at most) until <role> reaches <address>: new links
  // carry IPv6 only once their link-local addresses are configured.
  bool Reachable(const std::string& role, const std::string& address) {
    for (int i = 0; i < 20; ++i)
      if (Exec(role, {"ping", "-n", "-q", "-c", "1", "-W", "1", address}).rc == 0) return true;
    return false;
  }

  // Moves the calling thread into <role>; threads it starts afterwards
  // (probe threads, pool workers made later) follow.
  bool Enter(const std::string& role) const { return EnterNamed(Name(role)); }

  static bool EnterNamed(const std::string& ns) {
    const int fd = open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = setns(fd, CLONE_NEWNET) == 0;
    close(fd);
    return ok;
  }

  // Runs a reference tool inside <role>.
  CommandResult Exec(const std::string& role, std::vector<std::string> argv) const {
    argv.insert(argv.begin(), {"ip", "netns", "exec", Name(role)});
    return RunCommand(argv);
  }

  // Removes namespaces of earlier test processes that are gone.
  static void Sweep() {
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator("/run/netns", ec)) {
      const std::string name = e.path().filename();
      if (name.rfind("snp", 0) != 0) continue;
      size_t end = 3;
      while (end < name.size() && isdigit(static_cast<unsigned char>(name[end]))) ++end;
      if (end == 3) continue;
      const pid_t pid = static_cast<pid_t>(std::atol(name.substr(3, end - 3).c_str()));
      if (pid == getpid() || kill(pid, 0) == 0 || errno == EPERM) continue;
      RunCommand({"ip", "netns", "del", name});
    }
  }

 private:
  bool Add(const std::string& role) {
    const std::string ns = Name(role);
    RunCommand({"ip", "netns", "del", ns});
    if (RunCommand({"ip", "netns", "add", ns}).rc != 0) return false;
    _made.push_back(ns);
    return true;
  }
  bool Ip(const std::string& role, std::vector<std::string> args) {
    args.insert(args.begin(), {"ip", "-n", Name(role)});
    return RunCommand(args).rc == 0;
  }
  bool Sysctl(const std::string& role, const std::string& setting) {
    return Exec(role, {"sysctl", "-q", "-w", setting}).rc == 0;
  }
  // A veth pair between <a> and <b>; IPv6 without duplicate detection so it
  // is usable at once.
  bool Link(const std::string& a, const std::string& b, const std::string& a4, const std::string& b4,
            const std::string& a6, const std::string& b6) {
    const std::string ea = "v" + b, eb = "v" + a;
    return Ip(a, {"link", "add", ea, "type", "veth", "peer", "name", eb, "netns", Name(b)}) &&
           Ip(a, {"addr", "add", a4, "dev", ea}) && Ip(b, {"addr", "add", b4, "dev", eb}) &&
           Ip(a, {"-6", "addr", "add", a6, "dev", ea, "nodad"}) &&
           Ip(b, {"-6", "addr", "add", b6, "dev", eb, "nodad"}) && Ip(a, {"link", "set", ea, "up"}) &&
           Ip(b, {"link", "set", eb, "up"});
  }

  // Makes and deletes one namespace, brings its loopback up, admits every
  // group to datagram ICMP there and opens each socket kind the probes use.
  static std::optional<std::string> Probe() {
    if (geteuid() != 0) return "needs root to create network namespaces";
    if (!HaveTool("ip")) return "needs the ip tool (iproute2)";
    const std::string ns = "snp" + std::to_string(getpid()) + "probe";
    auto step = [&](const std::string& what, const std::vector<std::string>& argv) -> std::optional<std::string> {
      const CommandResult r = RunCommand(argv);
      if (r.rc == 0) return std::nullopt;
      return "network namespaces are not usable here (" + what + " failed: " + r.out + ")";
    };
    RunCommand({"ip", "netns", "del", ns});
    std::optional<std::string> why = step("ip netns add", {"ip", "netns", "add", ns});
    if (why) return why;
    why = step("ip link set lo up", {"ip", "-n", ns, "link", "set", "lo", "up"});
    if (!why)
      why = step("sysctl net.ipv4.ping_group_range",
                 {"ip", "netns", "exec", ns, "sysctl", "-q", "-w", "net.ipv4.ping_group_range=0 2147483647"});
    if (!why) why = OpenSocketsIn(ns);
    const std::optional<std::string> deleted = step("ip netns del", {"ip", "netns", "del", ns});
    return why ? why : deleted;
  }

  // Opens (and closes) raw and datagram ICMP sockets of both families inside
  // <ns>, on a thread of its own so the caller stays where it is.
  static std::optional<std::string> OpenSocketsIn(const std::string& ns) {
    std::optional<std::string> why;
    std::thread([&] {
      if (!EnterNamed(ns)) {
        why = "cannot enter a network namespace (setns: " + std::string(std::strerror(errno)) + ")";
        return;
      }
      struct Kind {
        int family, type, protocol;
        const char* name;
      };
      for (const Kind& k : {Kind{AF_INET, SOCK_RAW, IPPROTO_ICMP, "raw ICMP (needs CAP_NET_RAW)"},
                            Kind{AF_INET6, SOCK_RAW, IPPROTO_ICMPV6, "raw ICMPv6 (needs CAP_NET_RAW)"},
                            Kind{AF_INET, SOCK_DGRAM, IPPROTO_ICMP, "datagram ICMP"},
                            Kind{AF_INET6, SOCK_DGRAM, IPPROTO_ICMPV6, "datagram ICMPv6"}}) {
        const int fd = ::socket(k.family, k.type | SOCK_CLOEXEC, k.protocol);
        if (fd < 0) {
          why = std::string("cannot open a ") + k.name + " socket: " + std::strerror(errno);
          return;
        }
        close(fd);
      }
    }).join();
    return why;
  }

  std::vector<std::string> _made;
};

}  // namespace SorvaHybrid::Testing
