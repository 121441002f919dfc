/*
 * Hashes a growing buffer on a second thread, steered by one atomic word that holds both the
 * published byte count and two flag bits. Publish raises the count, Run hashes up to it and then
 * sleeps, and Collect sets the final count and joins. After that join the hash state belongs to
 * the caller.
 */
#include "base/TrailingMD5.h"

#include <algorithm>
#include <system_error>

namespace SorvaHot {

TrailingMD5::TrailingMD5(const std::uint8_t* data) : _data(data) {
  try {
    _thread = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread to spare: Collect hashes everything itself.
  }
}

TrailingMD5::~TrailingMD5() {
  _mark.fetch_or(kStop | kDrop, std::memory_order_release);
  _mark.notify_one();
  if (_thread.joinable()) _thread.join();
}

void TrailingMD5::Publish(std::size_t ready) {
  _mark.store(ready, std::memory_order_release);
  _mark.notify_one();
}

void TrailingMD5::Run() {
  for (;;) {
    const std::uint64_t mark = _mark.load(std::memory_order_acquire);
    if (mark & kDrop) return;
    const std::size_t ready = static_cast<std::size_t>(mark & ~(kStop | kDrop));
    if (ready > _hashed) {
      // Pieces of 1 MiB at most, so a stop is seen soon.
      const std::size_t take = std::min<std::size_t>(ready - _hashed, 1u << 20);
      _md5.Update({_data + _hashed, take});
      _hashed += take;
      continue;
    }
    if (mark & kStop) return;
    _mark.wait(mark, std::memory_order_acquire);
  }
}

MD5Helper::Stream TrailingMD5::Collect(std::size_t total) {
  _mark.store(total | kStop, std::memory_order_release);
  _mark.notify_one();
  if (_thread.joinable()) _thread.join();
  // Bytes are left over here when the thread could not be started; a running thread hashes up to
  // the total before it ends.
  if (total > _hashed) _md5.Update({_data + _hashed, total - _hashed});
  _hashed = total;
  return std::move(_md5);
}

}  // namespace SorvaHot
