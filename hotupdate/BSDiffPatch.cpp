#include "hotupdate/BSDiffPatch.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "hotupdate/Bzip2BlockReader.h"
#include "hotupdate/Bzip2BlockReaderDetail.h"
#include "hotupdate/Bzip2ScatterDecode.h"

namespace SorvaHot {

namespace {

[[noreturn]] void Corrupt() { throw std::runtime_error("Corrupt patch."); }

void ReadExactly(Bzip2BlockReader& reader, uint8_t* dst, size_t n) {
  if (reader.Read(dst, n) != n) throw std::runtime_error(detail::kEndOfStreamText);
}

// The part of the patch from `offset` on, at most `length` bytes long.
std::span<const uint8_t> Region(std::span<const uint8_t> patch, uint64_t offset, uint64_t length) {
  if (offset >= patch.size()) return {};
  return patch.subspan(static_cast<size_t>(offset),
                       static_cast<size_t>(std::min<uint64_t>(length, patch.size() - offset)));
}

void AddOld(uint8_t* dst, const uint8_t* old, size_t n) {
  for (size_t i = 0; i < n; ++i) dst[i] = static_cast<uint8_t>(dst[i] + old[i]);
}

}  // namespace

int64_t BSDiffPatch::ReadInt64(const uint8_t* buf) {
  uint64_t magnitude = buf[7] & 0x7F;
  for (int i = 6; i >= 0; --i) magnitude = (magnitude << 8) | buf[i];
  int64_t value = static_cast<int64_t>(magnitude);
  return (buf[7] & 0x80) ? -value : value;
}

void BSDiffPatch::Apply(std::span<const uint8_t> input, std::span<const uint8_t> patch, std::vector<uint8_t>& output) {
  size_t base = output.size();
  FastOutcome fast = ApplyFast(input, patch, output);
  if (fast == FastOutcome::Done) return;
  output.resize(base);
  if (fast == FastOutcome::Failed) {
    // Damaged or odd: the plain reading tells exactly how and where.
    ApplyWith(input, patch, output, false);
    return;
  }
  try {
    ApplyWith(input, patch, output, true);
  } catch (const detail::Bzip2SplitFailed&) {
    // Something in a split stream was off: start again with plain decoders,
    // whose outcome, output and error alike, is the format's own.
    output.resize(base);
    ApplyWith(input, patch, output, false);
  }
}

BSDiffPatch::FastOutcome BSDiffPatch::ApplyFast(std::span<const uint8_t> input, std::span<const uint8_t> patch,
                                                 std::vector<uint8_t>& output) {
  // Control triples kept in memory at most; past that the streaming path
  // serves, whose memory does not grow with the patch.
  constexpr size_t kMaxTriples = 1u << 20;
  if (patch.size() < static_cast<size_t>(c_headerSize)) return FastOutcome::Failed;
  const uint8_t* h = patch.data();
  int64_t ctrlLen = ReadInt64(h + 8), diffLen = ReadInt64(h + 16), newLen = ReadInt64(h + 24);
  if (ReadInt64(h) != c_fileSignature || ctrlLen < 0 || diffLen < 0 || newLen < 0 || newLen > c_maxNewLength)
    return FastOutcome::Failed;
  uint64_t diffAt = c_headerSize + static_cast<uint64_t>(ctrlLen);
  uint64_t extraAt = diffAt + static_cast<uint64_t>(diffLen);

  struct DiffRun {
    uint64_t streamAt;
    int64_t outAt, oldAt, length;
  };
  struct ExtraRun {
    uint64_t streamAt;
    int64_t outAt, length;
  };
  std::vector<DiffRun> diffRuns;
  std::vector<ExtraRun> extraRuns;
  const int64_t oldLen = static_cast<int64_t>(input.size());
  uint64_t diffNeeded = 0, extraNeeded = 0;
  try {
    detail::Bzip2Decoder ctrl(Region(patch, c_headerSize, static_cast<uint64_t>(ctrlLen)));
    int64_t newPos = 0, oldPos = 0;
    uint8_t triple[24];
    size_t count = 0;
    while (newPos < newLen) {
      if (++count > kMaxTriples) return FastOutcome::NotTried;
      if (ctrl.Read(triple, sizeof(triple)) != sizeof(triple)) return FastOutcome::Failed;
      int64_t x = ReadInt64(triple), y = ReadInt64(triple + 8), z = ReadInt64(triple + 16);
      if (x > newLen - newPos || oldPos < 0) return FastOutcome::Failed;
      if (x >= 1) {
        if (oldPos > oldLen) return FastOutcome::Failed;
        diffRuns.push_back({diffNeeded, newPos, oldPos, x});
        diffNeeded += static_cast<uint64_t>(x);
        newPos += x;
        oldPos += x;
      }
      if (y > newLen - newPos) return FastOutcome::Failed;
      if (y >= 1) {
        extraRuns.push_back({extraNeeded, newPos, y});
        extraNeeded += static_cast<uint64_t>(y);
        newPos += y;
      }
      if (__builtin_add_overflow(oldPos, z, &oldPos)) oldPos = z < 0 ? INT64_MIN : INT64_MAX;
    }
  } catch (...) {
    return FastOutcome::Failed;
  }

  // The output is made whole before the blocks are decoded; a patch whose
  // blocks cannot expand to what its triples claim goes the plain way, which
  // grows the output only as data arrives.
  std::span<const uint8_t> diffRegion = Region(patch, diffAt, static_cast<uint64_t>(diffLen));
  std::span<const uint8_t> extraRegion = Region(patch, extraAt, UINT64_MAX);
  auto canHold = [](std::span<const uint8_t> stream, uint64_t needed) {
    if (needed == 0) return true;
    uint32_t crc;
    auto blocks = detail::FindBlocks(stream, &crc);
    return blocks && needed <= blocks->size() * detail::kMaxBlockOutput;
  };
  if (!canHold(diffRegion, diffNeeded) || !canHold(extraRegion, extraNeeded)) return FastOutcome::Failed;

  size_t base = output.size();
  output.resize(base + static_cast<size_t>(newLen));
  uint8_t* out = output.data() + base;
  const uint8_t* old = input.data();

  auto diffSink = [&](uint64_t at, const uint8_t* data, size_t n) {
    auto it = std::upper_bound(diffRuns.begin(), diffRuns.end(), at,
                               [](uint64_t v, const DiffRun& r) { return v < r.streamAt; }) - 1;
    while (n > 0) {
      int64_t k = static_cast<int64_t>(at - it->streamAt);
      size_t m = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), it->length - k));
      uint8_t* dst = out + it->outAt + k;
      int64_t from = it->oldAt + k;
      size_t add = static_cast<size_t>(std::clamp<int64_t>(oldLen - from, 0, static_cast<int64_t>(m)));
      for (size_t j = 0; j < add; ++j) dst[j] = static_cast<uint8_t>(data[j] + old[from + static_cast<int64_t>(j)]);
      std::memcpy(dst + add, data + add, m - add);
      data += m;
      at += m;
      n -= m;
      ++it;
    }
  };
  auto extraSink = [&](uint64_t at, const uint8_t* data, size_t n) {
    auto it = std::upper_bound(extraRuns.begin(), extraRuns.end(), at,
                               [](uint64_t v, const ExtraRun& r) { return v < r.streamAt; }) - 1;
    while (n > 0) {
      int64_t k = static_cast<int64_t>(at - it->streamAt);
      size_t m = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), it->length - k));
      std::memcpy(out + it->outAt + k, data, m);
      data += m;
      at += m;
      n -= m;
      ++it;
    }
  };

  // The applier may use a few MiB beyond old plus new data (a phone has
  // little to spare). Each stream's own decoder (about 3.6 MiB for the 900k
  // blocks that bsdiff writes) is inside that; every further thread that
  // decodes blocks ahead costs a decoder and up to 2 MiB of buffers more, so
  // the budget decides how many the diff stream, then the extra stream, get.
  // With the budget as it stands, the two streams are decoded side by side,
  // which already halves bspatch's time on large patches.
  constexpr uint64_t kAheadBudget = 0;
  constexpr uint64_t kPerAheadThread = 6u << 20;
  const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
  const unsigned ahead = static_cast<unsigned>(std::min<uint64_t>(kAheadBudget / kPerAheadThread, hw > 2 ? hw - 2 : 0));
  const unsigned diffThreads = 1 + (ahead + 1) / 2;
  const unsigned extraThreads = 1 + ahead / 2;
  bool extraOk = false;
  std::thread extra([&] {
    extraOk = detail::Bzip2ScatterDecode(extraRegion, extraNeeded, extraThreads, extraSink);
  });
  bool diffOk = detail::Bzip2ScatterDecode(diffRegion, diffNeeded, diffThreads, diffSink);
  extra.join();
  return diffOk && extraOk ? FastOutcome::Done : FastOutcome::Failed;
}

void BSDiffPatch::ApplyWith(std::span<const uint8_t> input, std::span<const uint8_t> patch,
                            std::vector<uint8_t>& output, bool split) {
  if (patch.size() < static_cast<size_t>(c_headerSize)) throw std::runtime_error(detail::kEndOfStreamText);
  const uint8_t* h = patch.data();
  if (ReadInt64(h) != c_fileSignature) Corrupt();
  int64_t ctrlLen = ReadInt64(h + 8);
  int64_t diffLen = ReadInt64(h + 16);
  int64_t newLen = ReadInt64(h + 24);
  if (ctrlLen < 0 || diffLen < 0 || newLen < 0 || newLen > c_maxNewLength) Corrupt();

  uint64_t ctrlAt = c_headerSize;
  uint64_t diffAt = ctrlAt + static_cast<uint64_t>(ctrlLen);
  uint64_t extraAt = diffAt + static_cast<uint64_t>(diffLen);  // both lengths < 2^63: no wrap
  if (diffAt < ctrlAt) diffAt = UINT64_MAX;
  if (extraAt < diffAt) extraAt = UINT64_MAX;

  unsigned hw = std::max(1u, std::thread::hardware_concurrency());
  unsigned many = split ? std::clamp(hw - 1, 1u, 3u) : 0;  // as in ApplyFast
  unsigned few = split ? std::clamp(hw / 2, 1u, 2u) : 0;
  Bzip2BlockReader ctrl(Region(patch, ctrlAt, static_cast<uint64_t>(ctrlLen)), few);
  Bzip2BlockReader diff(Region(patch, diffAt, static_cast<uint64_t>(diffLen)), many);
  Bzip2BlockReader extra(Region(patch, extraAt, UINT64_MAX), few);

  output.reserve(output.size() + static_cast<size_t>(newLen));
  const int64_t oldLen = static_cast<int64_t>(input.size());
  int64_t newPos = 0;
  int64_t oldPos = 0;
  uint8_t triple[24];
  while (newPos < newLen) {
    ReadExactly(ctrl, triple, sizeof(triple));
    int64_t x = ReadInt64(triple);
    int64_t y = ReadInt64(triple + 8);
    int64_t z = ReadInt64(triple + 16);
    if (x > newLen - newPos) Corrupt();
    if (oldPos < 0) throw std::out_of_range("position");

    int64_t inputPos = oldPos;
    for (int64_t remaining = x; remaining >= 1;) {
      int64_t chunk = std::min(remaining, c_chunkSize);
      size_t at = output.size();
      output.resize(at + static_cast<size_t>(chunk));
      try {
        ReadExactly(diff, output.data() + at, static_cast<size_t>(chunk));
        int64_t available = std::min(chunk, oldLen - inputPos);
        if (available < 0) throw std::out_of_range("count");
        AddOld(output.data() + at, input.data() + inputPos, static_cast<size_t>(available));
        inputPos += available;
      } catch (...) {
        output.resize(at);
        throw;
      }
      remaining -= chunk;
      newPos += chunk;
      oldPos += chunk;
    }

    if (y > newLen - newPos) Corrupt();
    for (int64_t remaining = y; remaining >= 1;) {
      int64_t chunk = std::min(remaining, c_chunkSize);
      size_t at = output.size();
      output.resize(at + static_cast<size_t>(chunk));
      try {
        ReadExactly(extra, output.data() + at, static_cast<size_t>(chunk));
      } catch (...) {
        output.resize(at);
        throw;
      }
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
