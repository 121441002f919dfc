#pragma once
// The MD5 of bytes that the calling thread is still making (reading a file,
// encrypting a buffer), taken on a thread of its own a little behind the
// maker, so the hash costs no time of its own after the last byte. The
// maker publishes how many bytes at the start of its buffer are final and,
// when it is done, collects the hash; the buffer must neither move nor
// change below the published mark until then. The destructor stops and
// joins the thread, so a maker that gives up may free its buffer right after.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "base/MD5Helper.h"

namespace SorvaHot {

class TrailingMD5 {
 public:
  explicit TrailingMD5(const std::uint8_t* data);
  ~TrailingMD5();
  TrailingMD5(const TrailingMD5&) = delete;
  TrailingMD5& operator=(const TrailingMD5&) = delete;

  // Bytes [0, ready) are final; `ready` never goes back.
  void Publish(std::size_t ready);
  // The hash of bytes [0, total), total at least the last published mark,
  // still open for more bytes (an encryption's last block, say). Waits for
  // the thread; what it has not reached is hashed here. Call once.
  MD5Helper::Stream Collect(std::size_t total);

 private:
  void Run();

  static constexpr std::uint64_t kStop = std::uint64_t{1} << 63;  // nothing more will be published
  static constexpr std::uint64_t kDrop = std::uint64_t{1} << 62;  // the hash is not wanted: end now
  const std::uint8_t* _data;
  std::atomic<std::uint64_t> _mark{0};  // published count and the two flags
  std::size_t _hashed = 0;              // the thread's, then the collector's after the join
  MD5Helper::Stream _md5;
  std::thread _thread;
};

}  // namespace SorvaHot
