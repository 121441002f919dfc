#pragma once
// Decodes the first `needed` bytes of one in-memory bzip2 stream with
// several threads and hands each decoded piece to a sink at its offset in
// the decoded stream. Pieces arrive out of order and from several threads
// at once, for disjoint ranges.
//
// Blocks whose place is not known yet (their predecessors are still being
// decoded) are decoded ahead into a small buffer; a block too large for it
// is only measured and decoded again once its place is known, which bounds
// memory by a few MiB per thread however much a block expands.
//
// The answer is all or nothing: true when every needed byte went to the
// sink exactly as a plain sequential decoder would produce it; false when
// anything is off (damage, a split that is not trustworthy, a stream shorter
// than `needed`). After false the sink may have received wrong bytes and
// the caller redoes the work with a plain decoder to learn the real outcome.
#include <cstdint>
#include <functional>
#include <span>

namespace SorvaHot::detail {

using Bzip2Sink = std::function<void(uint64_t offset, const uint8_t* data, size_t n)>;

bool Bzip2ScatterDecode(std::span<const uint8_t> stream, uint64_t needed, unsigned threads, const Bzip2Sink& sink);

}  // namespace SorvaHot::detail
