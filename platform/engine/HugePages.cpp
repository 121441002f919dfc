/*
 * Sets glibc's allocator policy for the process and, separately, hints the kernel to back large
 * buffers with huge pages.
 */
#include "platform/engine/HugePages.h"

#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Platform {

void SetUpProcessMemory() {
#if defined(__GLIBC__)
  // Fixing the threshold also stops its adjustment.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

void AdviseHugePages(void* data, size_t size) {
  constexpr uintptr_t kHuge = 2 * 1024 * 1024;
  if (size < 4 * kHuge) return;
  // Both ends round inwards: 8 MiB at address 3 MiB advises 4 to 10 MiB.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kHuge - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace Platform
