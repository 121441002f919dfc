/*
 * Decodes the blocks of one bzip2 stream on several threads and passes the bytes to a sink at
 * their final offsets. Workers claim blocks in order; a block's offset is the sum of the sizes
 * before it, so one claimed early is decoded ahead and waits until its predecessors are measured.
 * After each decode the worker calls Advance, which spreads offsets and picks what can be placed,
 * and then places it. The block states and queues are shared under _mu, which is released while
 * decoding and while calling the sink.
 */
#include "hotupdate/Bzip2ScatterDecode.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "hotupdate/Bzip2BlockReaderDetail.h"

namespace SorvaHot::detail {

namespace {

constexpr size_t kStageBytes = 1u << 20;   // decoded ahead per block at most
constexpr size_t kBounceBytes = 256u << 10;

// Guarded by Scatter's mutex, except bits, which is fixed before the workers start. running and
// placing mark work going on outside the lock, so that Advance does not hand the same block out
// twice.
struct Block {
  Bzip2Block bits;
  bool running = false;
  bool sized = false;
  bool failed = false;
  bool placed = false;
  bool placing = false;
  bool offsetKnown = false;
  bool redecode = false;  // too large to keep: decode again into place
  uint64_t size = 0;
  uint64_t offset = 0;
  std::vector<uint8_t> staged;
};

class Scatter {
 public:
  Scatter(std::span<const uint8_t> s, uint64_t needed, const Bzip2Sink& sink, std::vector<Bzip2Block> bits,
          unsigned threads)
      : _s(s), _needed(needed), _sink(sink), _window(threads + 2) {
    _blocks.resize(bits.size());
    for (size_t i = 0; i < bits.size(); ++i) _blocks[i].bits = bits[i];
    // Block 0 starts at offset 0, and the other offsets follow from it; the caller has already
    // ruled out an empty list.
    _blocks[0].offsetKnown = true;
  }

  bool Run(unsigned threads) {
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < threads; ++i) pool.emplace_back([this] { Work(); });
    Work();
    for (auto& t : pool) t.join();
    return !_failed && _done;
  }

 private:
  // Hands decoded bytes at stream offset `at` to the sink, clipped to `needed`.
  void Emit(uint64_t at, const uint8_t* p, size_t n) {
    if (at >= _needed) return;
    // With needed = 1000, a piece of 256 bytes at 900 is cut to 100.
    _sink(at, p, static_cast<size_t>(std::min<uint64_t>(n, _needed - at)));
  }

  // Decodes block i straight into its place; its size, or none on failure.
  std::optional<uint64_t> DecodeInPlace(size_t i, uint64_t offset) {
    try {
      std::vector<uint8_t> piece = MakeOneBlockStream(_s, _blocks[i].bits);
      Bzip2Decoder dec(piece);
      std::vector<uint8_t> bounce(kBounceBytes);
      uint64_t made = 0;
      while (!dec.Ended()) {
        size_t n = dec.Read(bounce.data(), bounce.size());
        Emit(offset + made, bounce.data(), n);
        made += n;
      }
      return made;
    } catch (...) {
      // An exception leaving a pool thread would end the process, so a failure becomes an empty
      // result.
      return std::nullopt;
    }
  }

  // Decodes block i ahead of knowing its place: keeps it when it is small,
  // else only learns its size.
  bool DecodeAhead(size_t i, std::vector<uint8_t>& staged, uint64_t& size, bool& redecode) {
    try {
      std::vector<uint8_t> piece = MakeOneBlockStream(_s, _blocks[i].bits);
      Bzip2Decoder dec(piece);
      staged.resize(kStageBytes);
      size_t n = dec.Read(staged.data(), staged.size());
      staged.resize(n);
      size = n;
      // Not ended after the first read: the rest is decoded just to count it. A block of 3 MiB
      // gives n = 1 MiB plus 2 MiB from the loop, and its bytes are not kept.
      redecode = !dec.Ended();
      if (redecode) {
        staged = {};
        std::vector<uint8_t> scratch(kBounceBytes);
        while (!dec.Ended()) size += dec.Read(scratch.data(), scratch.size());
      }
      return true;
    } catch (...) {
      return false;
    }
  }

  // Under the lock: spread offsets over sized blocks, settle what they make
  // ready, and see whether everything needed is in place.
  void Advance(std::vector<size_t>& toPlace) {
    for (size_t i = 0; i < _blocks.size(); ++i) {
      Block& b = _blocks[i];
      if (!b.offsetKnown) break;
      if (b.offset >= _needed) break;  // this block and those after it are not needed
      // A failure counts once the walk reaches it, so damage in a block that starts past needed
      // does not spoil the result.
      if (b.failed) {
        _failed = true;
        return;
      }
      if (!b.sized) break;
      if (!b.placed && !b.placing && !b.running) {
        if (b.redecode) {
          // Advance runs after every decode, so a block still waiting in the queue must not be
          // added again.
          if (std::find(_redecode.begin(), _redecode.end(), i) == _redecode.end()) _redecode.push_back(i);
        } else {
          b.placing = true;
          toPlace.push_back(i);
        }
      }
      // Sizes 900000 and 850000 put block 1 at 900000 and block 2 at 1750000; with needed =
      // 1000000 the walk then ends at block 2.
      if (i + 1 < _blocks.size() && !_blocks[i + 1].offsetKnown) {
        _blocks[i + 1].offsetKnown = true;
        _blocks[i + 1].offset = b.offset + b.size;
      }
    }
    size_t p = _placedPrefix;
    while (p < _blocks.size() && _blocks[p].offsetKnown) {
      if (_blocks[p].offset >= _needed) {
        _done = true;  // everything before it is in place
        break;
      }
      if (!_blocks[p].placed) break;
      ++p;
    }
    _placedPrefix = p;
    if (!_done && p == _blocks.size()) {
      const Block& last = _blocks.back();
      if (last.offset + last.size >= _needed) _done = true;
      else _failed = true;  // the stream holds fewer bytes than needed
    }
  }

  void Work() {
    std::unique_lock lock(_mu);
    for (;;) {
      if (_failed || _done) {
        _cv.notify_all();
        return;
      }
      size_t i = SIZE_MAX;
      bool redo = false;
      // Redecodes go first: the placed prefix cannot move past such a block, and the window for
      // claiming new blocks moves with that prefix.
      if (!_redecode.empty()) {
        i = _redecode.front();
        _redecode.pop_front();
        redo = true;
      } else if (_next < _blocks.size() && _next < _placedPrefix + _window &&
                 !(_blocks[_next].offsetKnown && _blocks[_next].offset >= _needed)) {
        i = _next++;
      }
      if (i == SIZE_MAX) {
        _cv.wait(lock);
        continue;
      }
      Block& b = _blocks[i];
      b.running = true;
      // Copied under the lock. If the offset becomes known during the decode, the result is still
      // treated as decoded ahead, and Advance sees to its placing afterwards.
      bool known = b.offsetKnown;
      uint64_t offset = b.offset;
      lock.unlock();

      std::vector<uint8_t> staged;
      uint64_t size = 0;
      bool redecode = false, ok;
      if (known) {
        auto made = DecodeInPlace(i, offset);
        // A second decode must give the same size as the first, because later offsets were built
        // on it.
        ok = made.has_value() && (!redo || *made == b.size);
        size = made.value_or(0);
      } else {
        ok = DecodeAhead(i, staged, size, redecode);
      }

      lock.lock();
      b.running = false;
      if (!ok) {
        b.failed = true;
      } else {
        b.sized = true;
        b.size = size;
        b.redecode = redecode;
        b.placed = known;
        b.staged = std::move(staged);
      }
      std::vector<size_t> toPlace;
      Advance(toPlace);
      // Place what became ready; placing can make more ready.
      while (!toPlace.empty()) {
        for (size_t k : toPlace) {
          Block& pb = _blocks[k];
          std::vector<uint8_t> data = std::move(pb.staged);
          uint64_t at = pb.offset;
          lock.unlock();
          Emit(at, data.data(), data.size());
          lock.lock();
          pb.placing = false;
          pb.placed = true;
        }
        toPlace.clear();
        Advance(toPlace);
      }
      _cv.notify_all();
    }
  }

  std::span<const uint8_t> _s;
  uint64_t _needed;
  const Bzip2Sink& _sink;
  // How many blocks from the placed prefix on may be claimed. With 4 threads it is 6: while block
  // 0 is unfinished, blocks 0 to 5 can be taken and block 6 waits.
  size_t _window;
  std::vector<Block> _blocks;
  std::deque<size_t> _redecode;
  size_t _next = 0;
  size_t _placedPrefix = 0;
  bool _failed = false;
  bool _done = false;
  std::mutex _mu;
  std::condition_variable _cv;
};

}  // namespace

bool Bzip2ScatterDecode(std::span<const uint8_t> stream, uint64_t needed, unsigned threads, const Bzip2Sink& sink) {
  if (needed == 0) return true;
  uint32_t combined = 0;
  auto blocks = threads > 1 ? FindBlocks(stream, &combined) : std::nullopt;
  if (!blocks || blocks->empty()) {
    // No trustworthy split: one plain decoder, still on its own thread
    // beside the other stream.
    try {
      Bzip2Decoder dec(stream);
      std::vector<uint8_t> bounce(kBounceBytes);
      uint64_t at = 0;
      while (at < needed) {
        size_t n = dec.Read(bounce.data(), static_cast<size_t>(std::min<uint64_t>(bounce.size(), needed - at)));
        if (n == 0) return false;
        sink(at, bounce.data(), n);
        at += n;
      }
      return true;
    } catch (...) {
      return false;
    }
  }
  unsigned n = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(blocks->size())));
  return Scatter(stream, needed, sink, std::move(*blocks), n).Run(n);
}

}  // namespace SorvaHot::detail
