#pragma once
// Rebuilds new data from old data and a BSDIFF40 patch (the bsdiff tool's
// format: a 32-byte header, then three bzip2 streams of control triples, diff
// bytes and extra bytes).
//
// Apply is plain C++ with no engine state and may run on any thread. It is
// the one routine of the hot-update layer that throws: every failure raises
// an exception whose what() is the failure text ("Corrupt patch." for a bad
// header or control triple); the patch operation turns it into its outcome.
#include <cstdint>
#include <span>
#include <vector>

namespace SorvaHot {

class BSDiffPatch {
 public:
  static constexpr int64_t c_fileSignature = 0x3034464649445342LL;  // "BSDIFF40" little-endian
  static constexpr int c_headerSize = 32;
  // New data is produced and written in chunks of at most this size.
  static constexpr int64_t c_chunkSize = 1 << 20;
  // The largest new length a patch may declare (new and old data stay below 2 GiB).
  static constexpr int64_t c_maxNewLength = 0x7FFFFFFF;

  // Appends the new data to `output`. On failure throws; `output` then holds
  // what had been appended before the failing step, in the order a plain
  // sequential reading of the patch produces it.
  //  - std::runtime_error "Corrupt patch.": wrong signature, a negative
  //    header length, a new length above c_maxNewLength, or a control triple
  //    that runs past the new length;
  //  - std::out_of_range "count": a triple starts its diff bytes past the end
  //    of the old data; "position": the old position became negative;
  //  - std::runtime_error with the decoder's or end-of-stream text for a
  //    damaged or short block.
  // Speed: the control block is read first; then the diff and extra blocks
  // are decoded concurrently, several bzip2 blocks at once, each straight
  // into its place in `output`. Anything irregular sends the work to a plain
  // sequential reading, so outcomes never depend on the threads.
  static void Apply(std::span<const uint8_t> input, std::span<const uint8_t> patch, std::vector<uint8_t>& output);

  // The bsdiff suffix-array lookup: `I` lists the suffixes of `oldData` in
  // sorted order. Returns the longest match of newData[newOffset..] among
  // I[start..end] and sets `pos` to where it starts in oldData.
  static int Search(std::span<const int> I, std::span<const uint8_t> oldData, std::span<const uint8_t> newData,
                    int newOffset, int start, int end, int& pos);


 private:
  // The header's encoded integer: 8 bytes little-endian sign and magnitude.
  static int64_t ReadInt64(const uint8_t* buf);
  enum class FastOutcome { Done, Failed, NotTried };
  static FastOutcome ApplyFast(std::span<const uint8_t> input, std::span<const uint8_t> patch,
                               std::vector<uint8_t>& output);
  static void ApplyWith(std::span<const uint8_t> input, std::span<const uint8_t> patch, std::vector<uint8_t>& output,
                        bool split);
};

}  // namespace SorvaHot
