// The labs' availability probe: it answers from what this machine lets a
// test do, not from being root alone.
#include "netprobe/NetnsLab.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <filesystem>
#include <initializer_list>

namespace SorvaHybrid {
namespace {

using Testing::NetnsLab;

// Drops <caps> from the calling thread and from everything it starts, as a
// container that withholds them would.
bool DropCapabilities(std::initializer_list<int> caps) {
  for (int c : caps)
    if (prctl(PR_CAPBSET_DROP, c, 0, 0, 0) != 0) return false;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  for (int c : caps) {
    const uint32_t bit = 1u << (c % 32);
    data[c / 32].effective &= ~bit;
    data[c / 32].permitted &= ~bit;
    data[c / 32].inheritable &= ~bit;
  }
  return syscall(SYS_capset, &header, data) == 0;
}

TEST(NetnsLab, RootWithoutTheCapabilitiesIsToldWhyAndLeavesNothingBehind) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to withhold capabilities from itself";
  for (int cap : {CAP_SYS_ADMIN, CAP_NET_ADMIN, CAP_NET_RAW}) {
    EXPECT_EXIT(
        {
          if (!DropCapabilities({cap})) _exit(3);
          const auto why = NetnsLab::Unavailable();
          if (why) fprintf(stderr, "%s\n", why->c_str());
          const bool left = std::filesystem::exists("/run/netns/snp" + std::to_string(getpid()) + "probe");
          _exit(!why ? 1 : left ? 2 : 0);
        },
        ::testing::ExitedWithCode(0), "not usable here|cannot open a raw ICMP")
        << "capability " << cap;
  }
}

TEST(NetnsLab, TheProbeLeavesNoNamespaceBehind) {
  const auto why = NetnsLab::Unavailable();
  EXPECT_FALSE(std::filesystem::exists("/run/netns/snp" + std::to_string(getpid()) + "probe"));
  if (why) GTEST_SKIP() << *why;
  // Usable: a lab can be made at once.
  NetnsLab lab;
  EXPECT_TRUE(lab.Loopback());
}

}  // namespace
}  // namespace SorvaHybrid
