#include "base/TrailingMD5.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

using SorvaHot::MD5Helper;
using SorvaHot::TrailingMD5;

namespace {

std::vector<std::uint8_t> Noise(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(rng());
  return v;
}

// Threads of this process, as the kernel counts them.
int ThreadCount() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

// A maker that fills its buffer piece by piece while the hash trails it gets
// the hash of the whole, whatever the pieces, also with nothing published
// (all hashed at the collection) and with bytes added after the collection.
TEST(TrailingMD5, HashesWhatTheMakerFilled) {
  const auto source = Noise((5u << 20) + 3, 1);
  for (size_t piece : {size_t{1} << 10, size_t{(1u << 20) + 7}, source.size()}) {
    std::vector<std::uint8_t> made;
    made.reserve(source.size());
    TrailingMD5 trailing(made.data());
    for (size_t at = 0; at < source.size(); at += piece) {
      made.insert(made.end(), source.begin() + at, source.begin() + std::min(source.size(), at + piece));
      trailing.Publish(made.size());
    }
    EXPECT_EQ(trailing.Collect(made.size()).Finish(), MD5Helper::Bytes2MD5(source)) << piece;
  }
  TrailingMD5 silent(source.data());
  EXPECT_EQ(silent.Collect(source.size()).Finish(), MD5Helper::Bytes2MD5(source));
  TrailingMD5 open(source.data());
  open.Publish(1000);
  auto stream = open.Collect(source.size() - 16);
  stream.Update(std::span(source).subspan(source.size() - 16));
  EXPECT_EQ(stream.Finish(), MD5Helper::Bytes2MD5(source));
}

// A maker that gives up drops the hash: the thread ends and is joined before
// the buffer can go. In a child process the buffer is unmapped right after the
// destructor, while the thread is known to be inside it (a page it reads
// becomes resident), so a thread still reading ends the child with SIGSEGV;
// the child then waits until the process is down to its threads from before.
TEST(TrailingMD5, DroppedWithoutCollecting) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const size_t size = 64u << 20;
        const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) std::_Exit(2);
        auto* buffer = static_cast<std::uint8_t*>(map);
        auto read = [&](size_t at) {
          unsigned char resident = 0;
          return ::mincore(buffer + at / page * page, page, &resident) == 0 && (resident & 1);
        };
        // A sanitizer's own helper thread starts with the first thread made.
        std::thread([] {}).join();
        const int before = ThreadCount();
        {
          TrailingMD5 trailing(buffer);
          trailing.Publish(size);
          if (ThreadCount() != before + 1) std::_Exit(3);
          // Half way through its second piece of 1 MiB.
          for (int i = 0; i < 30000 && !read((3u << 20) / 2); ++i) ::usleep(1000);
        }
        ::munmap(map, size);
        // The thread's exit is seen a moment after the join returns.
        for (int i = 0; i < 30000 && ThreadCount() != before; ++i) ::usleep(1000);
        std::_Exit(ThreadCount() == before ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
