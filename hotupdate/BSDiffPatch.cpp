#include "hotupdate/BSDiffPatch.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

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

void AddOld(uint8_t* dst, const uint8_t* old, size_t n) {
  for (size_t i = 0; i < n; ++i) dst[i] = static_cast<uint8_t>(dst[i] + old[i]);
}

// Ring slots of the decode-ahead readers.
constexpr size_t kCtrlSlotBytes = 16u << 10;
constexpr size_t kDataSlotBytes = 128u << 10;

// Raised by a decode-ahead reader when its stream went wrong in any way; the
// work is then redone with plain readers, whose outcome is the format's own.
struct AheadFailed {};

// One stream decoded on the calling thread, exactly as the format reads.
class PlainReader {
 public:
  PlainReader(std::span<const uint8_t> stream, size_t /*slotBytes*/) : _decoder(stream) {}
  void Append(std::vector<uint8_t>& out, size_t n) {
    const size_t at = out.size();
    out.resize(at + n);
    Read(out.data() + at, n);
  }
  void Read(uint8_t* dst, size_t n) {
    if (_decoder.Read(dst, n) != n) throw std::runtime_error(detail::kEndOfStreamText);
  }

 private:
  detail::Bzip2Decoder _decoder;
};

// One stream decoded on a thread of its own into a small ring of slots, so
// that the bzip2 decode (most of the applier's time) runs while the caller
// adds old data and fills the output. The thread never runs more than the
// ring ahead of the caller, and the destructor stops and joins it on every
// way out of the applier.
class AheadReader {
 public:
  static constexpr size_t kSlots = 4;

  AheadReader(std::span<const uint8_t> stream, size_t slotBytes)
      : _slotBytes(slotBytes), _buffer(kSlots * slotBytes) {
    try {
      _thread = std::thread([this, stream] { Run(stream); });
    } catch (const std::system_error&) {
      _done = true;  // no thread to spare: the plain reading does the work
    }
  }
  ~AheadReader() {
    {
      std::lock_guard lock(_mutex);
      _stop = true;
    }
    _changed.notify_all();
    if (_thread.joinable()) _thread.join();
  }
  AheadReader(const AheadReader&) = delete;
  AheadReader& operator=(const AheadReader&) = delete;

  void Append(std::vector<uint8_t>& out, size_t n) {
    Take(n, [&](const uint8_t* from, size_t take) { out.insert(out.end(), from, from + take); });
  }
  void Read(uint8_t* dst, size_t n) {
    Take(n, [&](const uint8_t* from, size_t take) {
      std::memcpy(dst, from, take);
      dst += take;
    });
  }

 private:
  // Hands the next n bytes of the stream to `sink`, slot piece by slot piece.
  template <class Sink>
  void Take(size_t n, Sink&& sink) {
    while (n > 0) {
      size_t slot, avail;
      {
        std::unique_lock lock(_mutex);
        _changed.wait(lock, [&] { return _produced > _consumed || _done; });
        if (_produced == _consumed) throw AheadFailed{};  // ended early or failed
        slot = _consumed % kSlots;
        avail = _fill[slot] - _readAt;
      }
      const size_t take = std::min(n, avail);
      sink(_buffer.data() + slot * _slotBytes + _readAt, take);
      n -= take;
      _readAt += take;
      if (_readAt == _fill[slot]) {
        {
          std::lock_guard lock(_mutex);
          ++_consumed;
          _readAt = 0;
        }
        _changed.notify_all();
      }
    }
  }

  void Run(std::span<const uint8_t> stream) {
    try {
      detail::Bzip2Decoder decoder(stream);
      for (;;) {
        size_t slot;
        {
          std::unique_lock lock(_mutex);
          _changed.wait(lock, [&] { return _produced - _consumed < kSlots || _stop; });
          if (_stop) break;
          slot = _produced % kSlots;
        }
        const size_t made = decoder.Read(_buffer.data() + slot * _slotBytes, _slotBytes);
        {
          std::lock_guard lock(_mutex);
          _fill[slot] = made;
          if (made > 0) ++_produced;
          if (made < _slotBytes) _done = true;
        }
        _changed.notify_all();
        if (made < _slotBytes) return;
      }
    } catch (...) {
      // The plain reading that follows tells what went wrong and where.
    }
    {
      std::lock_guard lock(_mutex);
      _done = true;
    }
    _changed.notify_all();
  }

  const size_t _slotBytes;
  std::vector<uint8_t> _buffer;
  std::array<size_t, kSlots> _fill{};
  std::mutex _mutex;
  std::condition_variable _changed;
  uint64_t _produced = 0, _consumed = 0;  // slots
  size_t _readAt = 0;                      // consumer's place in its slot; consumer only
  bool _done = false, _stop = false;
  std::thread _thread;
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
      Run<AheadReader>(input, patch, output, cancel, expectedNewLength);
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

  // Each block decoded ahead on a thread of its own; triples are small, so
  // the control block's ring is too.
  Reader ctrl(Region(patch, ctrlAt, static_cast<uint64_t>(ctrlLen)), kCtrlSlotBytes);
  Reader diff(Region(patch, diffAt, static_cast<uint64_t>(diffLen)), kDataSlotBytes);
  Reader extra(Region(patch, extraAt, UINT64_MAX), kDataSlotBytes);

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
      reader.Append(output, static_cast<size_t>(chunk));
      if (from >= 0) {
        int64_t available = std::min(chunk, oldLen - from);
        if (available < 0) throw std::out_of_range("count");
        AddOld(output.data() + at, input.data() + from, static_cast<size_t>(available));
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
