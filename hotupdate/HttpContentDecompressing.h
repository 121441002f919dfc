#pragma once
// gzip (RFC 1952) decompression of a downloaded body.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace SorvaHot::Network {

class HttpContentDecompressing {
 public:
  // The decompressed bytes of the gzip data (members that follow one another
  // are joined, as gunzip does). Throws std::runtime_error when the data is
  // not gzip, is damaged, ends early or expands past `maxOutput` bytes (a few
  // KiB of gzip can claim gigabytes); that failure is the caller's to take.
  static constexpr size_t c_defaultMaxOutput = size_t{64} << 20;
  static std::vector<uint8_t> DecompressGzip(std::span<const uint8_t> data, size_t maxOutput = c_defaultMaxOutput);
};

}  // namespace SorvaHot::Network
