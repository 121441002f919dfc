#pragma once
// Large buffers that are filled once, end to end (a download, a decrypted or
// patched blob): asking for huge pages before the first touch makes that a
// few hundred page faults instead of tens of thousands, and makes freeing
// the buffer cheaper too.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform {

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
