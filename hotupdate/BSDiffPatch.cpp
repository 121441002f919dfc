#include "hotupdate/BSDiffPatch.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "hotupdate/BSDiffPatchBlocks.h"
#include "hotupdate/Bzip2Decoder.h"

namespace SorvaHot {

namespace {

[[noreturn]] void Corrupt() { throw std::runtime_error("Corrupt patch."); }

// The part of the patch from `offset` on, at most `length` bytes long.
std::span<const uint8_t> Region(std::span<const uint8_t> patch, uint64_t offset, uint64_t length) {
  if (offset >= patch.size()) return {};
  return patch.subspan(static_cast<size_t>(offset),
                       static_cast<size_t>(std::min<uint64_t>(length, patch.size() - offset)));
}

// Threads that decode the blocks of each of the three streams side by side.
constexpr size_t kLanes = 2;

using detail::AheadFailed;

// One stream decoded on the calling thread, exactly as the format reads.
class PlainReader {
 public:
  PlainReader(std::span<const uint8_t> stream, size_t /*lanes*/) : _decoder(stream) {}
  void Append(std::vector<uint8_t>& out, size_t n) {
    const size_t at = out.size();
    out.resize(at + n);
    Read(out.data() + at, n);
  }
  void Read(uint8_t* dst, size_t n) {
    if (_decoder.Read(dst, n) != n) throw std::runtime_error(detail::kEndOfStreamText);
  }
  void AppendAdding(std::vector<uint8_t>& out, size_t n, const uint8_t* old, int64_t available) {
    const size_t at = out.size();
    Append(out, n);
    if (available < 0) throw std::out_of_range("count");
    detail::AddBytes(out.data() + at, old, static_cast<size_t>(available));
  }

 private:
  detail::Bzip2Decoder _decoder;
};

}  // namespace

int64_t BSDiffPatch::ReadInt64(const uint8_t* buf) {
  uint64_t magnitude = buf[7] & 0x7F;
  for (int i = 6; i >= 0; --i) magnitude = (magnitude << 8) | buf[i];
  int64_t value = static_cast<int64_t>(magnitude);
  return (buf[7] & 0x80) ? -value : value;
}

void BSDiffPatch::Apply(std::span<const uint8_t> input, std::span<const uint8_t> patch, std::vector<uint8_t>& output,
                        const std::atomic<bool>* cancel, std::optional<int64_t> expectedNewLength) {
  // An attempt given up before its task started costs no decoding at all.
  if (cancel && cancel->load(std::memory_order_relaxed)) throw std::runtime_error(kCancelledText);
  const size_t base = output.size();
  const size_t capacity = output.capacity();
  // Gives back what a failed or cancelled reading took beyond the caller's
  // own capacity, keeping the bytes appended before the failing step.
  auto release = [&] {
    if (output.capacity() > capacity) output.shrink_to_fit();
  };
  try {
    try {
      Run<detail::BlockReader>(input, patch, output, cancel, expectedNewLength);
      return;
    } catch (const AheadFailed&) {
      output.resize(base);
    }
    Run<PlainReader>(input, patch, output, cancel, expectedNewLength);
  } catch (...) {
    release();
    throw;
  }
}

template <class Reader>
void BSDiffPatch::Run(std::span<const uint8_t> input, std::span<const uint8_t> patch, std::vector<uint8_t>& output,
                      const std::atomic<bool>* cancel, std::optional<int64_t> expectedNewLength) {
  if (patch.size() < static_cast<size_t>(c_headerSize)) throw std::runtime_error(detail::kEndOfStreamText);
  const uint8_t* h = patch.data();
  if (ReadInt64(h) != c_fileSignature) Corrupt();
  int64_t ctrlLen = ReadInt64(h + 8);
  int64_t diffLen = ReadInt64(h + 16);
  int64_t newLen = ReadInt64(h + 24);
  if (ctrlLen < 0 || diffLen < 0 || newLen < 0 || newLen > c_maxNewLength) Corrupt();
  if (expectedNewLength && newLen != *expectedNewLength) Corrupt();
  // The control and diff blocks lie inside the patch; the extra block starts
  // where they end. Compared by what is left, so no sum can wrap.
  const uint64_t blocks = patch.size() - static_cast<size_t>(c_headerSize);
  if (static_cast<uint64_t>(ctrlLen) > blocks || static_cast<uint64_t>(diffLen) > blocks - ctrlLen) Corrupt();

  const uint64_t ctrlAt = c_headerSize;
  const uint64_t diffAt = ctrlAt + static_cast<uint64_t>(ctrlLen);
  const uint64_t extraAt = diffAt + static_cast<uint64_t>(diffLen);

  Reader ctrl(Region(patch, ctrlAt, static_cast<uint64_t>(ctrlLen)), kLanes);
  Reader diff(Region(patch, diffAt, static_cast<uint64_t>(diffLen)), kLanes);
  Reader extra(Region(patch, extraAt, UINT64_MAX), kLanes);

  // Unless the caller vouches for it, the header's length is a claim: memory
  // beyond the old data's size plus a margin is taken as the blocks deliver
  // bytes, not up front.
  const int64_t oldLen = static_cast<int64_t>(input.size());
  const int64_t reserve = expectedNewLength ? newLen : std::min(newLen, oldLen + c_reserveMargin);
  output.reserve(output.size() + static_cast<size_t>(reserve));
  int64_t newPos = 0;
  int64_t oldPos = 0;
  int64_t idle = 0;
  uint8_t triple[24];
  auto step = [&](Reader& reader, int64_t chunk, int64_t from) {
    if (cancel && cancel->load(std::memory_order_relaxed)) throw std::runtime_error(kCancelledText);
    const size_t at = output.size();
    try {
      if (from >= 0) {
        // A negative count (an old position past the old data's end) is
        // told only after the diff bytes were read.
        reader.AppendAdding(output, static_cast<size_t>(chunk), input.data() + std::min(from, oldLen),
                            std::min(chunk, oldLen - from));
      } else {
        reader.Append(output, static_cast<size_t>(chunk));
      }
    } catch (...) {
      output.resize(at);
      throw;
    }
  };
  while (newPos < newLen) {
    ctrl.Read(triple, sizeof(triple));
    int64_t x = ReadInt64(triple);
    int64_t y = ReadInt64(triple + 8);
    int64_t z = ReadInt64(triple + 16);
    if (x > newLen - newPos) Corrupt();
    if (oldPos < 0) throw std::out_of_range("position");
    // bsdiff never writes triples that add nothing; a run of them only burns
    // time (a few bytes of bzip2 decode to millions).
    if (x < 1 && y < 1 && ++idle > c_maxIdleTriples) Corrupt();

    for (int64_t remaining = x, inputPos = oldPos; remaining >= 1;) {
      int64_t chunk = std::min(remaining, c_chunkSize);
      step(diff, chunk, inputPos);
      inputPos += std::min(chunk, std::max<int64_t>(oldLen - inputPos, 0));
      remaining -= chunk;
      newPos += chunk;
      oldPos += chunk;
    }

    if (y > newLen - newPos) Corrupt();
    for (int64_t remaining = y; remaining >= 1;) {
      int64_t chunk = std::min(remaining, c_chunkSize);
      step(extra, chunk, -1);
      remaining -= chunk;
      newPos += chunk;
    }

    if (__builtin_add_overflow(oldPos, z, &oldPos)) oldPos = z < 0 ? INT64_MIN : INT64_MAX;
  }
}

namespace {

// Difference of the first unequal pair (unsigned, left minus right), or 0 when
// one run is a prefix of the other.
int CompareBytes(std::span<const uint8_t> left, size_t leftOffset, std::span<const uint8_t> right, size_t rightOffset) {
  size_t n = std::min(left.size() - leftOffset, right.size() - rightOffset);
  for (size_t i = 0; i < n; ++i) {
    int d = static_cast<int>(left[leftOffset + i]) - static_cast<int>(right[rightOffset + i]);
    if (d != 0) return d;
  }
  return 0;
}

int MatchLength(std::span<const uint8_t> oldData, size_t oldOffset, std::span<const uint8_t> newData, size_t newOffset) {
  size_t n = std::min(oldData.size() - oldOffset, newData.size() - newOffset);
  size_t i = 0;
  while (i < n && oldData[oldOffset + i] == newData[newOffset + i]) ++i;
  return static_cast<int>(i);
}

}  // namespace

int BSDiffPatch::Search(std::span<const int> I, std::span<const uint8_t> oldData, std::span<const uint8_t> newData,
                        int newOffset, int start, int end, int& pos) {
  while (end - start > 1) {
    int mid = start + (end - start) / 2;
    if (CompareBytes(oldData, static_cast<size_t>(I[mid]), newData, static_cast<size_t>(newOffset)) < 0)
      start = mid;
    else
      end = mid;
  }
  int x = MatchLength(oldData, static_cast<size_t>(I[start]), newData, static_cast<size_t>(newOffset));
  int y = MatchLength(oldData, static_cast<size_t>(I[end]), newData, static_cast<size_t>(newOffset));
  if (x > y) {
    pos = I[start];
    return x;
  }
  pos = I[end];
  return y;
}

}  // namespace SorvaHot
