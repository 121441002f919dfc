#pragma once
// Large buffers that are filled once, end to end (a download, a decrypted or
// patched blob): asking for huge pages before the first touch makes that a
// few hundred page faults instead of tens of thousands, and makes freeing
// the buffer cheaper too.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform {

// The allocator set-up of a process that makes buffers of tens of MiB on
// pool threads (the player, and the benches and tests that measure its
// memory): every block from 1 MiB up is mapped on its own and unmapped when
// freed. Left alone, glibc raises its mapping threshold after the first
// large free, and later buffers below 32 MiB land in per-thread arenas that
// the other threads do not reuse, which holds the resident size at several
// times the data. Called first thing in main.
void SetUpProcessMemory();

// Advises huge pages for the whole 2 MiB pages inside [data, data + size);
// small ranges are left alone. Only a hint: memory stays valid either way.
void AdviseHugePages(void* data, size_t size);

// Reserves `capacity` bytes for a buffer about to be filled and advises huge
// pages for them when the reservation is fresh.
template <class Byte>
void ReserveLarge(std::vector<Byte>& buffer, size_t capacity) {
  static_assert(sizeof(Byte) == 1);
  if (buffer.capacity() >= capacity) return;
  buffer.reserve(capacity);
  AdviseHugePages(buffer.data() + buffer.size(), buffer.capacity() - buffer.size());
}

}  // namespace Platform
