#pragma once
// gzip (RFC 1952) decompression of a downloaded body.
#include <cstdint>
#include <span>
#include <vector>

namespace SorvaHot::Network {

class HttpContentDecompressing {
 public:
  // The decompressed bytes of the gzip data (members that follow one another
  // are joined, as gunzip does). Throws std::runtime_error when the data is
  // not gzip, is damaged or ends early; that failure is the caller's to take.
  static std::vector<uint8_t> DecompressGzip(std::span<const uint8_t> data);
};

}  // namespace SorvaHot::Network
