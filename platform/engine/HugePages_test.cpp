#include "platform/engine/HugePages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// After a buffer of 16 MiB was freed (left alone, glibc raises its mapping
// threshold to that size), a buffer of 8 MiB made on another thread is
// still mapped on its own and unmapped when freed, so no thread's arena
// keeps its memory after the owner lets it go.
TEST(ProcessMemory, BuffersOfAFewMiBAreMappedAfterALargerOneWasFreed) {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "glibc's own allocator only";
#else
  Platform::SetUpProcessMemory();
  {
    std::vector<unsigned char> large(16u << 20);
    large.back() = 1;
  }
  std::thread([] {
    const size_t before = mallinfo2().hblks;
    auto* p = static_cast<unsigned char*>(std::malloc(8u << 20));
    ASSERT_NE(p, nullptr);
    *static_cast<volatile unsigned char*>(p) = 1;
    EXPECT_EQ(mallinfo2().hblks, before + 1) << "the buffer went to the thread's arena";
    std::free(p);
    EXPECT_EQ(mallinfo2().hblks, before);
  }).join();
#endif
}

}  // namespace
