#pragma once
// Rebuilds new data from old data and a BSDIFF40 patch (the bsdiff tool's
// format: a 32-byte header, then three bzip2 streams of control triples, diff
// bytes and extra bytes).
//
// Apply is plain C++ with no engine state and may run on any thread. It is
// the one routine of the hot-update layer that throws: every failure raises
// an exception whose what() is the failure text ("Corrupt patch." for a bad
// header or control triple); the patch operation turns it into its outcome.
#include <atomic>
#include <cstdint>
#include <optional>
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
  // Output memory taken up front: at most the old length plus this margin;
  // past it the output grows as the blocks deliver data.
  static constexpr int64_t c_reserveMargin = int64_t{8} << 20;
  // Control triples that move neither the new position nor the output
  // (x and y both below 1) a patch may hold in all.
  static constexpr int64_t c_maxIdleTriples = int64_t{1} << 16;
  // what() of the failure of an Apply whose cancel flag was set.
  static constexpr const char* kCancelledText = "Patch cancelled.";

  // Appends the new data to `output`. On failure throws; `output` then holds
  // what had been appended before the failing step, in the order a plain
  // sequential reading of the patch produces it.
  //  - std::runtime_error "Corrupt patch.": wrong signature, a negative
  //    header length, control and diff lengths that together run past the
  //    patch's end, a new length above c_maxNewLength, a control triple
  //    that runs past the new length, or more than c_maxIdleTriples triples
  //    that make no progress;
  //  - std::out_of_range "count": a triple starts its diff bytes past the end
  //    of the old data; "position": the old position became negative;
  //  - std::runtime_error with the decoder's or end-of-stream text for a
  //    damaged or short block;
  //  - std::runtime_error kCancelledText once `cancel` is set (looked at
  //    between chunks of c_chunkSize), so a caller that gave up frees the
  //    memory soon.
  // `expectedNewLength`, when the caller knows the size the new data must
  // have, is held to the header before any block is decoded: a header that
  // claims another new length is a corrupt patch, and the output is reserved
  // at that size once and never grows past it.
  // On failure the output's capacity beyond what the caller had is released.
  // Speed: each of the three blocks is decoded on threads of its own, its
  // bzip2 blocks side by side (detail::BlockReader), while the calling
  // thread adds the old data and fills the output. Anything irregular in a
  // block sends the work to a plain sequential reading on the calling
  // thread, so outcomes never depend on the threads. Memory: old data plus
  // the output plus the decoders at work; bytes decoded ahead are kept with
  // their zero runs left out and given back as soon as they are used.
  static void Apply(std::span<const uint8_t> input, std::span<const uint8_t> patch, std::vector<uint8_t>& output,
                    const std::atomic<bool>* cancel = nullptr,
                    std::optional<int64_t> expectedNewLength = std::nullopt);

  // The bsdiff suffix-array lookup: `I` lists the suffixes of `oldData` in
  // sorted order. Returns the longest match of newData[newOffset..] among
  // I[start..end] and sets `pos` to where it starts in oldData.
  static int Search(std::span<const int> I, std::span<const uint8_t> oldData, std::span<const uint8_t> newData,
                    int newOffset, int start, int end, int& pos);


 private:
  // The header's encoded integer: 8 bytes little-endian sign and magnitude.
  static int64_t ReadInt64(const uint8_t* buf);
  template <class Reader>
  static void Run(std::span<const uint8_t> input, std::span<const uint8_t> patch, std::vector<uint8_t>& output,
                  const std::atomic<bool>* cancel, std::optional<int64_t> expectedNewLength);
};

}  // namespace SorvaHot
