/*
 * Decodes one in-memory bzip2 stream, either with a single libbz2 decoder or block by block on
 * worker threads. A bit-level scan lists the blocks, each is rebuilt as a small stream of its own,
 * and workers decode a bounded window of them ahead of the consumer. Read takes the results
 * strictly in order, so output order does not depend on which worker finishes first. One mutex
 * guards the job states and the two cursors that workers and consumer share.
 */
#include "hotupdate/Bzip2BlockReader.h"

#include <bzlib.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "hotupdate/Bzip2BlockReaderDetail.h"

namespace SorvaHot {

namespace {

constexpr uint64_t kBlockMagic = 0x314159265359ULL;
constexpr uint64_t kEndMagic = 0x177245385090ULL;
constexpr uint64_t kMask48 = (1ULL << 48) - 1;
// Bytes a worker decodes ahead per block before leaving the rest of the
// block to the consumer; bounds the memory of blocks that expand hugely.
constexpr size_t kStageBytes = 1u << 20;

// Up to 57 bits starting at `bit` (most significant bit first); bits past the
// end read as zero.
uint64_t PeekBits(std::span<const uint8_t> s, uint64_t bit, unsigned count) {
  uint64_t word = 0;
  size_t byte = bit >> 3;
  for (unsigned i = 0; i < 8; ++i) {
    word <<= 8;
    if (byte + i < s.size()) word |= s[byte + i];
  }
  // The left shift drops the bits before the start, the right shift drops the surplus at the end.
  // For bit 35 and count 48, loading begins at byte 4, 3 leading bits fall off and a right shift
  // by 16 leaves 48.
  return (word << (bit & 7)) >> (64 - count);
}

}  // namespace

namespace detail {

const char* Bzip2ErrorText(int rc) {
  switch (rc) {
    case BZ_DATA_ERROR: return "bzip2 data error: the compressed block is damaged";
    case BZ_DATA_ERROR_MAGIC: return "bzip2 data error: not a bzip2 stream";
    case BZ_MEM_ERROR: return "bzip2 out of memory";
    case BZ_PARAM_ERROR: return "bzip2 parameter error";
    case BZ_CONFIG_ERROR: return "bzip2 library misconfigured";
    default: return "bzip2 decoder error";
  }
}

Bzip2Decoder::Bzip2Decoder(std::span<const uint8_t> in) : _in(in) {
  std::memset(&_bz, 0, sizeof(_bz));
  int rc = BZ2_bzDecompressInit(&_bz, 0, 0);
  if (rc != BZ_OK) throw std::runtime_error(Bzip2ErrorText(rc));
  _open = true;
}

Bzip2Decoder::~Bzip2Decoder() {
  if (_open) BZ2_bzDecompressEnd(&_bz);
}

// Bytes handed to libbz2 minus those it has not used: with 100 fed and 40 still in avail_in, the
// stream took 60.
uint64_t Bzip2Decoder::Consumed() const { return _fed - _bz.avail_in; }

size_t Bzip2Decoder::Read(uint8_t* dst, size_t n) {
  size_t got = 0;
  while (got < n && !_ended) {
    // New input is supplied only once the last chunk is used up. libbz2 counts in unsigned int, so
    // larger spans go in as several chunks.
    if (_bz.avail_in == 0 && _fed < _in.size()) {
      size_t take = std::min<size_t>(_in.size() - _fed, UINT_MAX);
      _bz.next_in = const_cast<char*>(reinterpret_cast<const char*>(_in.data() + _fed));
      _bz.avail_in = static_cast<unsigned>(take);
      _fed += take;
    }
    unsigned room = static_cast<unsigned>(std::min<size_t>(n - got, UINT_MAX));
    _bz.next_out = reinterpret_cast<char*>(dst + got);
    _bz.avail_out = room;
    int rc = BZ2_bzDecompress(&_bz);
    size_t made = room - _bz.avail_out;
    got += made;
    if (rc == BZ_STREAM_END) {
      _ended = true;
      // Releasing here and clearing _open keeps the destructor from ending the decoder twice;
      // _ended makes later reads return 0.
      BZ2_bzDecompressEnd(&_bz);
      _open = false;
      break;
    }
    if (rc != BZ_OK) throw std::runtime_error(Bzip2ErrorText(rc));
    // No output, no input left and no end marker means the stream was cut short; without this
    // check the loop would spin forever.
    if (made == 0 && _bz.avail_in == 0 && _fed == _in.size())
      throw std::runtime_error(kEndOfStreamText);
  }
  return got;
}

std::optional<std::vector<Bzip2Block>> FindBlocks(std::span<const uint8_t> s, uint32_t* combinedCrc) {
  // The smallest stream is 14 bytes: a 4-byte header, the 48-bit end magic and a 32-bit CRC.
  if (s.size() < 4 + 10 || s[0] != 'B' || s[1] != 'Z' || s[2] != 'h' || s[3] < '1' || s[3] > '9')
    return std::nullopt;
  // For each byte value, the bit shifts at which that byte can be the second
  // byte of either magic. The second byte lies wholly inside a 48-bit magic
  // whatever its bit shift, which makes it a cheap first filter.
  uint8_t filter[256] = {};
  for (unsigned shift = 0; shift < 8; ++shift) {
    for (uint64_t magic : {kBlockMagic, kEndMagic}) {
      // At shift 0 the block magic's second byte is 0x41; at shift 4 it is 0x14, the low byte of
      // the magic shifted right by 36.
      uint8_t second = static_cast<uint8_t>(magic >> (48 - 16 + shift));
      filter[second] |= static_cast<uint8_t>(1u << shift);
    }
  }
  std::vector<Bzip2Block> blocks;
  uint64_t totalBits = static_cast<uint64_t>(s.size()) * 8;
  uint64_t lastStart = 0;
  for (size_t p = 4; p + 1 < s.size(); ++p) {
    uint8_t shifts = filter[s[p + 1]];
    if (!shifts) continue;
    for (unsigned shift = 0; shift < 8; ++shift) {
      if (!(shifts & (1u << shift))) continue;
      uint64_t bit = static_cast<uint64_t>(p) * 8 + shift;
      if (bit < 32 || bit + 48 > totalBits) continue;
      // A block's own magic and CRC fill 80 bits, so no new magic can start inside them. After a
      // block at bit 32, candidates below bit 112 are skipped.
      if (!blocks.empty() && bit < lastStart + 48 + 32) continue;
      uint64_t w = PeekBits(s, bit, 48) & kMask48;
      if (w == kBlockMagic) {
        if (bit + 48 + 32 > totalBits) return std::nullopt;
        if (!blocks.empty()) blocks.back().endBit = bit;
        else if (bit != 32) return std::nullopt;
        blocks.push_back({bit, 0, static_cast<uint32_t>(PeekBits(s, bit + 48, 32))});
        lastStart = bit;
      } else if (w == kEndMagic) {
        // An end magic directly after the header is a valid empty stream and gives an empty list,
        // not nullopt.
        if (blocks.empty() ? bit != 32 : false) return std::nullopt;
        if (bit + 48 + 32 > totalBits) return std::nullopt;
        if (!blocks.empty()) blocks.back().endBit = bit;
        *combinedCrc = static_cast<uint32_t>(PeekBits(s, bit + 48, 32));
        return blocks;
      }
    }
  }
  return std::nullopt;
}

std::vector<uint8_t> MakeOneBlockStream(std::span<const uint8_t> s, const Bzip2Block& b) {
  uint64_t bits = b.endBit - b.startBit;
  size_t payloadBytes = static_cast<size_t>((bits + 7) / 8);
  std::vector<uint8_t> out(4 + payloadBytes + 11, 0);
  std::memcpy(out.data(), s.data(), 4);
  size_t src = static_cast<size_t>(b.startBit >> 3);
  unsigned sh = static_cast<unsigned>(b.startBit & 7);
  for (size_t j = 0; j < payloadBytes; ++j) {
    unsigned hi = s[src + j];
    unsigned lo = src + j + 1 < s.size() ? s[src + j + 1] : 0;
    // Realigns the block to a byte boundary: with sh 3, five bits come from this byte and three
    // from the next.
    out[4 + j] = static_cast<uint8_t>(sh ? ((hi << sh) | (lo >> (8 - sh))) : hi);
  }
  // Clear the bits past the block, then append the end magic and a combined
  // CRC that for a one-block stream equals the block's own CRC.
  uint64_t pos = 32 + bits;
  // put only sets bits, so leftovers of the following magic must be zeroed first. With pos 45 the
  // mask is 0xF8, which keeps the five bits that belong to the block.
  if (pos & 7) out[pos >> 3] &= static_cast<uint8_t>(0xFF00u >> (pos & 7));
  auto put = [&](uint64_t value, unsigned count) {
    for (unsigned i = 0; i < count; ++i, ++pos) {
      if ((value >> (count - 1 - i)) & 1) out[pos >> 3] |= static_cast<uint8_t>(0x80u >> (pos & 7));
    }
  };
  put(kEndMagic, 48);
  put(b.crc, 32);
  out.resize(static_cast<size_t>((pos + 7) / 8));
  return out;
}

}  // namespace detail

using detail::Bzip2Block;
using detail::Bzip2Decoder;

struct Bzip2BlockReader::Impl {
  enum class State { Pending, Done, Partial, Failed };
  struct Job {
    Bzip2Block block;
    State state = State::Pending;
    std::vector<uint8_t> staged;
    size_t stagedPos = 0;
    std::vector<uint8_t> piece;           // kept while `rest` decodes it
    std::unique_ptr<Bzip2Decoder> rest;   // the block's remainder, for the consumer
  };

  std::span<const uint8_t> stream;
  std::optional<Bzip2Decoder> plain;  // sequential mode
  std::vector<Job> jobs;
  size_t window = 0;
  size_t current = 0;  // job the consumer reads from
  size_t next = 0;     // next job a worker takes
  bool stop = false;
  std::mutex mu;
  std::condition_variable workerCv, consumerCv;
  std::vector<std::thread> threads;

  // Runs on a worker and takes the lock only to publish. A decoding error leaves n at 0, so the
  // bytes made before it are dropped and the job is marked Failed.
  void Decode(Job& job) {
    std::vector<uint8_t> staged(kStageBytes);
    std::vector<uint8_t> piece;
    std::unique_ptr<Bzip2Decoder> dec;
    State state = State::Failed;
    size_t n = 0;
    try {
      piece = detail::MakeOneBlockStream(stream, job.block);
      dec = std::make_unique<Bzip2Decoder>(piece);
      n = dec->Read(staged.data(), staged.size());
      state = dec->Ended() ? State::Done : State::Partial;
    } catch (...) {
      state = State::Failed;
    }
    staged.resize(n);
    std::lock_guard lock(mu);
    job.staged = std::move(staged);
    if (state == State::Partial) {
      // Moving the vector hands over its buffer, so the decoder's span into it stays valid. The
      // decoder itself is on the heap and keeps its address.
      job.piece = std::move(piece);
      job.rest = std::move(dec);
    }
    job.state = state;
    consumerCv.notify_all();
  }

  void Work() {
    for (;;) {
      size_t i;
      {
        std::unique_lock lock(mu);
        // With a window of 5 and the consumer on job 2, workers may take jobs up to 6. This caps
        // how many decoded blocks wait in memory.
        workerCv.wait(lock, [&] { return stop || (next < jobs.size() && next < current + window); });
        if (stop) return;
        i = next++;
      }
      Decode(jobs[i]);
    }
  }

  // Setting stop under the lock keeps a worker about to wait from missing it. The joins let
  // running decodes finish before the members they use are destroyed.
  ~Impl() {
    {
      std::lock_guard lock(mu);
      stop = true;
    }
    workerCv.notify_all();
    for (auto& t : threads) t.join();
  }
};

Bzip2BlockReader::Bzip2BlockReader(std::span<const uint8_t> stream, unsigned workers)
    : _impl(std::make_unique<Impl>()) {
  _impl->stream = stream;
  uint32_t combined = 0;
  std::optional<std::vector<Bzip2Block>> blocks;
  if (workers > 0) blocks = detail::FindBlocks(stream, &combined);
  if (blocks) {
    uint32_t fold = 0;
    // Recomputes the stream CRC by rotating left one bit and mixing in each block's CRC. A payload
    // pattern mistaken for a magic would almost certainly break the match, and the plain decoder
    // is then used.
    for (const auto& b : *blocks) fold = ((fold << 1) | (fold >> 31)) ^ b.crc;
    if (fold != combined) blocks.reset();
  }
  if (!blocks || blocks->size() < 2) {
    // One block gains nothing from a worker; anything odd is left to the
    // plain decoder, which reports it the way the format defines.
    _impl->plain.emplace(stream);
    return;
  }
  // Sized before the threads start and never resized, so references to jobs stay valid without the
  // lock.
  _impl->jobs.resize(blocks->size());
  for (size_t i = 0; i < blocks->size(); ++i) _impl->jobs[i].block = (*blocks)[i];
  unsigned n = std::min<unsigned>(workers, static_cast<unsigned>(blocks->size()));
  _impl->window = n + 1;
  for (unsigned i = 0; i < n; ++i) _impl->threads.emplace_back([impl = _impl.get()] { impl->Work(); });
}

Bzip2BlockReader::~Bzip2BlockReader() = default;

size_t Bzip2BlockReader::Read(uint8_t* dst, size_t n) {
  Impl& im = *_impl;
  if (im.plain) return im.plain->Read(dst, n);
  size_t got = 0;
  while (got < n && im.current < im.jobs.size()) {
    Impl::Job& job = im.jobs[im.current];
    {
      std::unique_lock lock(im.mu);
      im.consumerCv.wait(lock, [&] { return job.state != Impl::State::Pending; });
    }
    // Safe to read without the lock, since a worker no longer touches a job once its state has
    // left Pending. The job is not advanced, so another Read throws again.
    if (job.state == Impl::State::Failed) throw detail::Bzip2SplitFailed();
    size_t take = std::min(n - got, job.staged.size() - job.stagedPos);
    std::memcpy(dst + got, job.staged.data() + job.stagedPos, take);
    job.stagedPos += take;
    got += take;
    if (job.stagedPos < job.staged.size()) break;
    if (job.state == Impl::State::Partial) {
      try {
        got += job.rest->Read(dst + got, n - got);
      } catch (...) {
        throw detail::Bzip2SplitFailed();
      }
      // Not ended means dst is full, and the next call resumes here. A block of exactly
      // kStageBytes is also Partial; its remainder then yields 0 bytes and ends.
      if (!job.rest->Ended()) break;
    }
    {
      std::lock_guard lock(im.mu);
      // Frees the block's buffers and decoder. The state returns to Pending, but next is already
      // past this job, so it is not decoded again.
      job = Impl::Job{};
      ++im.current;
    }
    // Advancing current moves the window, so a worker waiting for room can take another job.
    im.workerCv.notify_all();
  }
  return got;
}

}  // namespace SorvaHot
