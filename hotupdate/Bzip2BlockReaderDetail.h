#pragma once
// Pieces of Bzip2BlockReader shared with BSDiffPatch and the tests.
#include <bzlib.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <vector>

namespace SorvaHot::detail {

inline constexpr const char* kEndOfStreamText = "Unable to read beyond the end of the stream.";

const char* Bzip2ErrorText(int rc);

// Most bytes one block can decode to: 900k block bytes, each run of 255
// equal bytes stored in 5 of them.
inline constexpr uint64_t kMaxBlockOutput = 900000ULL * 51;

// A plain libbz2 decoder over one in-memory stream; stops at its end.
class Bzip2Decoder {
 public:
  explicit Bzip2Decoder(std::span<const uint8_t> in);
  ~Bzip2Decoder();
  Bzip2Decoder(const Bzip2Decoder&) = delete;
  Bzip2Decoder& operator=(const Bzip2Decoder&) = delete;
  // Fills up to n bytes, fewer only at the stream's end; throws
  // std::runtime_error on damaged data or input that ends too soon.
  size_t Read(uint8_t* dst, size_t n);
  bool Ended() const { return _ended; }
  uint64_t Consumed() const;

 private:
  std::span<const uint8_t> _in;
  size_t _fed = 0;
  bz_stream _bz;
  bool _open = false;
  bool _ended = false;
};

struct Bzip2Block {
  uint64_t startBit;  // first bit of the block magic
  uint64_t endBit;    // first bit of the next magic
  uint32_t crc;
};

// The blocks of a stream up to its first end magic, with the stream's stored
// combined CRC; none when the layout is not a plain bzip2 stream.
std::optional<std::vector<Bzip2Block>> FindBlocks(std::span<const uint8_t> s, uint32_t* combinedCrc);

// A complete one-block bzip2 stream holding block `b` of `s`.
std::vector<uint8_t> MakeOneBlockStream(std::span<const uint8_t> s, const Bzip2Block& b);

// Raised when decoding split blocks went wrong; the caller redoes the whole
// work with plain decoders, which give the exact outcome of the format.
struct Bzip2SplitFailed : std::exception {
  const char* what() const noexcept override { return "bzip2 block split failed"; }
};

}  // namespace SorvaHot::detail
