#pragma once
// A plain libbz2 decoder over one bzip2 stream held in memory; it stops at
// that stream's end. Used by the patch applier for each of its three blocks.
#include <bzlib.h>

#include <cstdint>
#include <span>

namespace SorvaHot::detail {

inline constexpr const char* kEndOfStreamText = "Unable to read beyond the end of the stream.";

const char* Bzip2ErrorText(int rc);

class Bzip2Decoder {
 public:
  // `in` must outlive the decoder.
  explicit Bzip2Decoder(std::span<const uint8_t> in);
  ~Bzip2Decoder();
  Bzip2Decoder(const Bzip2Decoder&) = delete;
  Bzip2Decoder& operator=(const Bzip2Decoder&) = delete;
  // Fills up to n bytes, fewer only at the stream's end; throws
  // std::runtime_error on damaged data or input that ends too soon.
  size_t Read(uint8_t* dst, size_t n);

 private:
  std::span<const uint8_t> _in;
  size_t _fed = 0;
  bz_stream _bz;
  bool _open = false;
  bool _ended = false;
};

}  // namespace SorvaHot::detail
