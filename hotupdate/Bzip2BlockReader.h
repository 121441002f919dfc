#pragma once
// Reads one bzip2 stream held in memory and stops at that stream's end.
//
// A bzip2 stream is a run of independently compressed blocks, each opened by
// a 48-bit magic at an arbitrary bit offset. The reader finds the blocks up
// front, wraps each in a one-block stream of its own and decodes several of
// them ahead on worker threads, handing the bytes out in order. Whenever the
// split cannot be trusted (a magic that turns out to be payload, a bad CRC,
// damaged data) it drops back to one plain libbz2 decoder over the whole
// stream and skips what it already handed out, so that what a caller sees,
// bytes and errors alike, is exactly what a plain sequential decoder gives.
//
// Not thread-safe: one consumer thread calls Read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace SorvaHot {

class Bzip2BlockReader {
 public:
  // `stream` must outlive the reader. `workers` is the most blocks decoded at
  // once on worker threads; 0 decodes everything on the calling thread.
  Bzip2BlockReader(std::span<const uint8_t> stream, unsigned workers);
  ~Bzip2BlockReader();
  Bzip2BlockReader(const Bzip2BlockReader&) = delete;
  Bzip2BlockReader& operator=(const Bzip2BlockReader&) = delete;

  // Fills up to `n` bytes; answers fewer only at the end of the stream.
  // Damaged data or input that ends inside the stream throws
  // std::runtime_error with the decoder's text.
  size_t Read(uint8_t* dst, size_t n);

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace SorvaHot
