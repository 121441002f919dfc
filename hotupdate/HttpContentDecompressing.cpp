/*
 * Inflates gzip members one after another through a 64 KiB stack buffer and joins their output.
 * The compressed bytes are handed to zlib in steps that fit its `uInt` counter, and the limit
 * covers the joined output, not each member.
 */
#include "hotupdate/HttpContentDecompressing.h"

#include <zlib.h>

#include <climits>
#include <stdexcept>
#include <string>

namespace SorvaHot::Network {

std::vector<uint8_t> HttpContentDecompressing::DecompressGzip(std::span<const uint8_t> data, size_t maxOutput) {
  std::vector<uint8_t> out;
  size_t pos = 0;
  bool first = true;
  // Each pass decodes one member; a member may be followed by another.
  while (first || (data.size() - pos >= 2 && data[pos] == 0x1F && data[pos + 1] == 0x8B)) {
    first = false;
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) throw std::runtime_error("gzip decoder could not start");
    int rc = Z_OK;
    uint8_t buf[65536];
    while (rc != Z_STREAM_END) {
      if (z.avail_in == 0) {
        size_t take = std::min<size_t>(data.size() - pos, UINT_MAX);
        z.next_in = const_cast<Bytef*>(data.data() + pos);
        z.avail_in = static_cast<uInt>(take);
        pos += take;
      }
      z.next_out = buf;
      z.avail_out = sizeof(buf);
      rc = inflate(&z, Z_NO_FLUSH);
      const size_t made = sizeof(buf) - z.avail_out;
      // `out` never grows past the limit, so this subtraction cannot wrap; testing before the
      // insert keeps the excess out of `out`.
      if (made > maxOutput - out.size()) {
        inflateEnd(&z);
        throw std::runtime_error("gzip data expands past " + std::to_string(maxOutput) + " bytes");
      }
      out.insert(out.end(), buf, buf + made);
      if (rc == Z_STREAM_END) break;
      // Z_BUF_ERROR alone only says that no progress was possible; it means truncation once all
      // input is spent.
      if (rc == Z_BUF_ERROR && z.avail_in == 0 && pos == data.size()) {
        inflateEnd(&z);
        throw std::runtime_error("gzip data ends early");
      }
      if (rc != Z_OK && rc != Z_BUF_ERROR) {
        std::string msg = z.msg ? z.msg : "damaged data";
        inflateEnd(&z);
        throw std::runtime_error("gzip: " + msg);
      }
    }
    // With members of 22 and 21 bytes, the first pass takes 43 and leaves 21 unused, so `pos`
    // returns to 22, where the next header starts.
    pos -= z.avail_in;  // give back what the member did not use
    inflateEnd(&z);
  }
  return out;
}

}  // namespace SorvaHot::Network
