#pragma once
// The patch applier's decode-ahead reader: one bzip2 stream held in memory,
// decoded on a few threads of its own. bzip2 blocks are independent, so the
// stream is cut at its block boundaries and the blocks are decoded side by
// side by libbz2, each as a one-block stream of its own; their bytes are
// handed out in stream order. A stream that does not cut cleanly (a boundary
// pattern inside the data, bytes after the end, a combined CRC that does not
// match the blocks) is decoded whole on one thread instead.
//
// Bytes decoded ahead of the caller are kept with their runs of zeros left
// out (a diff block is mostly zeros), in mapped chunks that go back to the
// system as soon as the caller has passed them; a lane waits while more
// than a cap is kept (for the block the caller reads: of its own bytes).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace SorvaHot::detail {

// Raised by a BlockReader whose stream ended before the bytes asked for or
// whose block failed to decode: the caller redoes the work with a plain
// reading, whose outcome is the format's own.
struct AheadFailed {};

// Memory taken with mmap and given back with munmap when freed, so that
// freed buffers leave the process at once.
class MappedBytes {
 public:
  MappedBytes() = default;
  explicit MappedBytes(size_t size);
  ~MappedBytes();
  MappedBytes(MappedBytes&& other) noexcept;
  MappedBytes& operator=(MappedBytes&& other) noexcept;
  MappedBytes(const MappedBytes&) = delete;
  MappedBytes& operator=(const MappedBytes&) = delete;
  uint8_t* data() const { return _data; }
  size_t size() const { return _size; }

 private:
  uint8_t* _data = nullptr;
  size_t _size = 0;
};

// One block of a bzip2 stream: bits [bitBegin, bitEnd) from its block
// magic up to the next block's (or the end-of-stream marker), and its CRC.
struct Bzip2Block {
  uint64_t bitBegin = 0, bitEnd = 0;
  uint32_t crc = 0;
};

// The blocks of `stream`, or nothing when it does not cut cleanly.
std::optional<std::vector<Bzip2Block>> SplitBzip2Blocks(std::span<const uint8_t> stream);

// `block` of `stream` as a bzip2 stream of its own.
MappedBytes OneBlockStream(std::span<const uint8_t> stream, const Bzip2Block& block);

// dst[i] += add[i] for i < n, modulo 256.
inline void AddBytes(uint8_t* dst, const uint8_t* add, size_t n) {
  for (size_t i = 0; i < n; ++i) dst[i] = static_cast<uint8_t>(dst[i] + add[i]);
}

class BlockReader {
 public:
  // Decoded bytes kept ahead of the caller.
  static constexpr size_t kKeptCap = size_t{4} << 20;

  // `lanes`: threads that decode blocks side by side. `stream` must outlive
  // the reader.
  BlockReader(std::span<const uint8_t> stream, size_t lanes);
  ~BlockReader();  // stops and joins the threads
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  // The next n bytes of the stream, into dst or appended to out; throws
  // AheadFailed when they are not there.
  void Read(uint8_t* dst, size_t n);
  void Append(std::vector<uint8_t>& out, size_t n);
  // Appends the next n bytes with old[i] added to each of the first
  // `available` of them; a negative `available` throws AheadFailed.
  void AppendAdding(std::vector<uint8_t>& out, size_t n, const uint8_t* old, int64_t available);
  // Blocks decoded side by side (1 when the stream is decoded whole).
  size_t Blocks() const { return _blocks.size(); }

 private:
  // A run of zeros, then `lit` bytes kept at `data`.
  struct Piece {
    uint64_t zeros = 0;
    uint32_t lit = 0;
    const uint8_t* data = nullptr;
    uint64_t chunk = 0;  // sequence number of the chunk that holds the bytes
  };
  struct Chunk {
    MappedBytes bytes;
    uint64_t seq = 0;
  };
  struct Block {
    Bzip2Block bits;
    std::deque<Piece> pieces;  // published, not yet taken
    std::deque<Chunk> chunks;  // published, not yet given back
    size_t kept = 0;  // this block's share of _kept
    bool done = false, failed = false;
  };

  template <class Sink>
  void Take(size_t n, Sink&& sink);
  void NextPiece();
  void PassChunks();
  void Lane();
  void DecodeBlock(size_t index);

  std::span<const uint8_t> _stream;
  bool _whole = false;  // decoded as one stream, not cut into blocks
  std::deque<Block> _blocks;  // a deque: blocks never move
  std::mutex _mutex;
  std::condition_variable _changed;
  size_t _next = 0;      // blocks handed to lanes so far
  bool _lastFirst = false;
  size_t _head = 0;      // block the caller reads
  size_t _kept = 0;      // bytes of chunks and pieces published and not given back
  size_t _lanesAlive = 0;
  bool _stop = false;
  std::vector<std::thread> _lanes;
  // Caller only.
  std::deque<Piece> _batch;
  Piece _cur;
  uint64_t _passedChunk = 0;  // chunks of the head block before this one are given back
};

}  // namespace SorvaHot::detail
