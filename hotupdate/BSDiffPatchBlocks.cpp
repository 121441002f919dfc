#include "hotupdate/BSDiffPatchBlocks.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "hotupdate/Bzip2Decoder.h"

namespace SorvaHot::detail {

namespace {

constexpr uint64_t kBlockMagic = 0x314159265359ULL;
constexpr uint64_t kEndMagic = 0x177245385090ULL;
constexpr size_t kChunkBytes = size_t{256} << 10;
constexpr size_t kStepBytes = size_t{64} << 10;  // decoded per step of a lane
constexpr size_t kGranule = 64;                  // zeros are left out in whole granules
constexpr size_t kMinZeros = 4 * kGranule;       // shorter runs of zeros are kept as bytes

// `count` (at most 57) bits of `s` from bit `at` on, most significant first;
// bits past the end read as 0.
uint64_t Bits(std::span<const uint8_t> s, uint64_t at, int count) {
  const size_t byte = static_cast<size_t>(at / 8);
  uint64_t w = 0;
  for (size_t i = 0; i < 8; ++i) w = (w << 8) | (byte + i < s.size() ? s[byte + i] : 0);
  return (w << (at % 8)) >> (64 - count);
}

// Bit positions (from 32 on) where `magic` begins. A byte table of the
// second byte of the pattern under each of the eight bit offsets keeps the
// exact comparison to a few positions in sixteen.
void FindMagic(std::span<const uint8_t> s, uint64_t magic, std::vector<uint64_t>& at) {
  std::array<uint8_t, 256> table{};
  for (int shift = 0; shift < 8; ++shift) {
    // With the pattern starting `shift` bits into byte j, byte j + 1 holds
    // its bits 8 - shift to 15 - shift.
    const uint8_t second = static_cast<uint8_t>(magic >> (48 - 16 + shift));
    table[second] |= static_cast<uint8_t>(1u << shift);
  }
  const uint64_t bits = static_cast<uint64_t>(s.size()) * 8;
  for (size_t j = 4; j + 1 < s.size(); ++j) {
    uint8_t shifts = table[s[j + 1]];
    while (shifts) {
      const int shift = __builtin_ctz(shifts);
      shifts = static_cast<uint8_t>(shifts & (shifts - 1));
      const uint64_t pos = static_cast<uint64_t>(j) * 8 + static_cast<uint64_t>(shift);
      if (pos + 48 <= bits && Bits(s, pos, 48) == magic) at.push_back(pos);
    }
  }
}

class BitWriter {
 public:
  explicit BitWriter(uint8_t* out) : _out(out) {}
  void Put(uint64_t value, int count) {  // count <= 32
    _acc = (_acc << count) | (value & ((uint64_t{1} << count) - 1));
    _n += count;
    while (_n >= 8) {
      *_out++ = static_cast<uint8_t>(_acc >> (_n - 8));
      _n -= 8;
    }
  }
  void Flush() {
    if (_n > 0) *_out++ = static_cast<uint8_t>(_acc << (8 - _n));
    _n = 0;
  }

 private:
  uint8_t* _out;
  uint64_t _acc = 0;
  int _n = 0;
};

// Length of the run of zero bytes at p, in whole granules (or up to n when
// the zeros reach it).
size_t ZeroRun(const uint8_t* p, size_t n) {
  size_t i = 0;
  while (i + kGranule <= n) {
    uint64_t any = 0;
    for (size_t k = 0; k < kGranule; k += 8) {
      uint64_t w;
      std::memcpy(&w, p + i + k, 8);
      any |= w;
    }
    if (any) return i;
    i += kGranule;
  }
  size_t j = i;
  while (j < n && p[j] == 0) ++j;
  return j == n ? n : i;
}

}  // namespace

MappedBytes::MappedBytes(size_t size) : _size(size) {
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  _data = static_cast<uint8_t*>(p);
}

MappedBytes::~MappedBytes() {
  if (_data) ::munmap(_data, _size);
}

MappedBytes::MappedBytes(MappedBytes&& other) noexcept : _data(other._data), _size(other._size) {
  other._data = nullptr;
  other._size = 0;
}

MappedBytes& MappedBytes::operator=(MappedBytes&& other) noexcept {
  if (this != &other) {
    if (_data) ::munmap(_data, _size);
    _data = other._data;
    _size = other._size;
    other._data = nullptr;
    other._size = 0;
  }
  return *this;
}

std::optional<std::vector<Bzip2Block>> SplitBzip2Blocks(std::span<const uint8_t> s) {
  if (s.size() < 14 || s[0] != 'B' || s[1] != 'Z' || s[2] != 'h' || s[3] < '1' || s[3] > '9') return std::nullopt;
  std::vector<uint64_t> starts, ends;
  FindMagic(s, kBlockMagic, starts);
  FindMagic(s, kEndMagic, ends);
  // One end marker, after every block, with its CRC inside the stream.
  if (ends.size() != 1 || starts.empty() || starts.front() != 32 || starts.back() > ends.front()) return std::nullopt;
  const uint64_t end = ends.front();
  if (end + 80 > static_cast<uint64_t>(s.size()) * 8) return std::nullopt;
  std::sort(starts.begin(), starts.end());
  std::vector<Bzip2Block> blocks;
  uint32_t combined = 0;
  for (size_t i = 0; i < starts.size(); ++i) {
    Bzip2Block b;
    b.bitBegin = starts[i];
    b.bitEnd = i + 1 < starts.size() ? starts[i + 1] : end;
    if (b.bitEnd - b.bitBegin < 80) return std::nullopt;
    b.crc = static_cast<uint32_t>(Bits(s, b.bitBegin + 48, 32));
    combined = ((combined << 1) | (combined >> 31)) ^ b.crc;
    blocks.push_back(b);
  }
  if (combined != static_cast<uint32_t>(Bits(s, end + 48, 32))) return std::nullopt;
  return blocks;
}

MappedBytes OneBlockStream(std::span<const uint8_t> s, const Bzip2Block& block) {
  const uint64_t bits = block.bitEnd - block.bitBegin;
  MappedBytes out(4 + static_cast<size_t>((bits + 80 + 7) / 8));
  std::memcpy(out.data(), s.data(), 4);  // "BZh" and the block size
  BitWriter w(out.data() + 4);
  for (uint64_t at = block.bitBegin; at < block.bitEnd; at += 32) {
    const int count = static_cast<int>(std::min<uint64_t>(32, block.bitEnd - at));
    w.Put(Bits(s, at, count), count);
  }
  w.Put(kEndMagic >> 16, 32);
  w.Put(kEndMagic & 0xFFFF, 16);
  w.Put(block.crc, 32);  // the stream's CRC over its one block
  w.Flush();
  return out;
}

BlockReader::BlockReader(std::span<const uint8_t> stream, size_t lanes) : _stream(stream) {
  if (auto split = SplitBzip2Blocks(stream)) {
    _blocks.resize(split->size());
    for (size_t i = 0; i < split->size(); ++i) _blocks[i].bits = (*split)[i];
  } else {
    _whole = true;
    _blocks.resize(1);
  }
  lanes = std::max<size_t>(1, std::min(lanes, _blocks.size()));
  _lanes.reserve(lanes);
  std::lock_guard lock(_mutex);
  for (size_t i = 0; i < lanes; ++i) {
    try {
      _lanes.emplace_back([this] { Lane(); });
      ++_lanesAlive;
    } catch (const std::exception&) {
      break;  // no thread to spare: fewer lanes, or the plain reading if none
    }
  }
  // With a second lane the last block goes first: its bytes wait decoded
  // (zeros left out) while the caller reads the others, so no decoder is
  // still alive when the output is nearly whole. A single lane keeps the
  // order of the stream, so that the block the caller waits for is always
  // being decoded.
  _lastFirst = _lanes.size() >= 2;
}

BlockReader::~BlockReader() {
  {
    std::lock_guard lock(_mutex);
    _stop = true;
  }
  _changed.notify_all();
  for (auto& t : _lanes) t.join();
}

void BlockReader::Lane() {
  for (;;) {
    size_t index;
    {
      std::lock_guard lock(_mutex);
      if (_stop || _next >= _blocks.size()) break;
      index = !_lastFirst ? _next : _next == 0 ? _blocks.size() - 1 : _next - 1;
      ++_next;
    }
    try {
      DecodeBlock(index);
    } catch (...) {
      // The plain reading tells what went wrong, should the caller get here.
      std::lock_guard lock(_mutex);
      _blocks[index].failed = true;
    }
    _changed.notify_all();
  }
  {
    std::lock_guard lock(_mutex);
    --_lanesAlive;
  }
  _changed.notify_all();
}

void BlockReader::DecodeBlock(size_t index) {
  Block& block = _blocks[index];
  MappedBytes own;
  if (!_whole) own = OneBlockStream(_stream, block.bits);
  Bzip2Decoder decoder(_whole ? _stream : std::span<const uint8_t>(own.data(), own.size()));
  MappedBytes step(kStepBytes);
  uint8_t* room = nullptr;  // the lane's current chunk: free space from here
  size_t roomLeft = 0;
  uint64_t seq = 0;
  std::vector<Piece> pieces;
  std::vector<Chunk> chunks;
  for (;;) {
    {
      std::unique_lock lock(_mutex);
      // The block being read waits only on its own kept bytes, which the
      // caller is about to take; the others on everything kept.
      _changed.wait(lock, [&] { return _stop || (index == _head ? block.kept : _kept) < kKeptCap; });
      if (_stop) return;
    }
    const size_t made = decoder.Read(step.data(), step.size());
    const uint8_t* p = step.data();
    size_t keptNow = 0;
    for (size_t i = 0; i < made;) {
      size_t zeros = ZeroRun(p + i, made - i);
      if (zeros < kMinZeros && i + zeros != made) zeros = 0;
      size_t j = i + zeros;
      while (j < made) {
        const size_t z = ZeroRun(p + j, made - j);
        if (z >= kMinZeros || (z > 0 && j + z == made)) break;
        j += z > 0 ? z : std::min(kGranule, made - j);
      }
      Piece piece;
      piece.zeros = zeros;
      const uint8_t* lit = p + i + zeros;
      size_t litLeft = j - i - zeros;
      do {
        if (litLeft > 0 && roomLeft == 0) {
          chunks.push_back({MappedBytes(kChunkBytes), ++seq});
          room = chunks.back().bytes.data();
          roomLeft = kChunkBytes;
          keptNow += kChunkBytes;
        }
        const size_t take = std::min(litLeft, roomLeft);
        if (take > 0) std::memcpy(room, lit, take);
        piece.lit = static_cast<uint32_t>(take);
        piece.data = room;
        piece.chunk = seq;
        room += take;
        roomLeft -= take;
        lit += take;
        litLeft -= take;
        pieces.push_back(piece);
        keptNow += sizeof(Piece);
        piece = Piece{};
      } while (litLeft > 0);
      i = j;
    }
    {
      std::lock_guard lock(_mutex);
      for (auto& c : chunks) block.chunks.push_back(std::move(c));
      for (const Piece& piece : pieces) {
        // Zeros after zeros join the run before them.
        if (!block.pieces.empty() && block.pieces.back().lit == 0) {
          block.pieces.back().zeros += piece.zeros;
          block.pieces.back().lit = piece.lit;
          block.pieces.back().data = piece.data;
          block.pieces.back().chunk = piece.chunk;
          keptNow -= sizeof(Piece);
        } else {
          block.pieces.push_back(piece);
        }
      }
      _kept += keptNow;
      block.kept += keptNow;
      if (made < step.size()) block.done = true;
    }
    chunks.clear();
    pieces.clear();
    _changed.notify_all();
    if (made < step.size()) return;
  }
}

// Gives back the chunks of the block being read that lie before the piece
// the caller has come to.
void BlockReader::PassChunks() {
  std::vector<Chunk> passed;  // unmapped after the lock is let go
  {
    std::lock_guard lock(_mutex);
    Block& block = _blocks[_head];
    while (!block.chunks.empty() && block.chunks.front().seq < _cur.chunk) {
      _kept -= block.chunks.front().bytes.size();
      block.kept -= block.chunks.front().bytes.size();
      passed.push_back(std::move(block.chunks.front()));
      block.chunks.pop_front();
    }
  }
  _passedChunk = _cur.chunk;
  _changed.notify_all();
}

void BlockReader::NextPiece() {
  std::vector<Chunk> passed;  // given back after the lock is let go
  std::unique_lock lock(_mutex);
  for (;;) {
    if (_head >= _blocks.size()) throw AheadFailed{};
    Block& block = _blocks[_head];
    if (!block.pieces.empty()) {
      _batch.swap(block.pieces);
      _kept -= _batch.size() * sizeof(Piece);
      block.kept -= _batch.size() * sizeof(Piece);
      while (!block.chunks.empty() && block.chunks.front().seq < _batch.front().chunk) {
        _kept -= block.chunks.front().bytes.size();
        block.kept -= block.chunks.front().bytes.size();
        passed.push_back(std::move(block.chunks.front()));
        block.chunks.pop_front();
      }
      break;
    }
    if (block.failed) throw AheadFailed{};
    if (block.done) {
      for (auto& c : block.chunks) {
        _kept -= c.bytes.size();
        block.kept -= c.bytes.size();
        passed.push_back(std::move(c));
      }
      block.chunks.clear();
      ++_head;
      _changed.notify_all();
      continue;
    }
    if (_lanesAlive == 0) throw AheadFailed{};
    _changed.wait(lock);
  }
  _cur = _batch.front();
  _batch.pop_front();
  _passedChunk = _cur.chunk;
  lock.unlock();
  if (!passed.empty()) _changed.notify_all();
}

template <class Sink>
void BlockReader::Take(size_t n, Sink&& sink) {
  while (n > 0) {
    if (_cur.zeros > 0) {
      const size_t take = static_cast<size_t>(std::min<uint64_t>(n, _cur.zeros));
      sink(nullptr, take);
      _cur.zeros -= take;
      n -= take;
    } else if (_cur.lit > 0) {
      const size_t take = std::min<size_t>(n, _cur.lit);
      sink(_cur.data, take);
      _cur.data += take;
      _cur.lit -= static_cast<uint32_t>(take);
      n -= take;
    } else if (!_batch.empty()) {
      _cur = _batch.front();
      _batch.pop_front();
      if (_cur.chunk > _passedChunk) PassChunks();
    } else {
      NextPiece();
    }
  }
}

void BlockReader::Read(uint8_t* dst, size_t n) {
  Take(n, [&](const uint8_t* from, size_t take) {
    if (from)
      std::memcpy(dst, from, take);
    else
      std::memset(dst, 0, take);
    dst += take;
  });
}

void BlockReader::Append(std::vector<uint8_t>& out, size_t n) {
  Take(n, [&](const uint8_t* from, size_t take) {
    if (from)
      out.insert(out.end(), from, from + take);
    else
      out.resize(out.size() + take);
  });
}

void BlockReader::AppendAdding(std::vector<uint8_t>& out, size_t n, const uint8_t* old, int64_t available) {
  if (available < 0) throw AheadFailed{};
  size_t withOld = static_cast<size_t>(available);
  Take(n, [&](const uint8_t* from, size_t take) {
    const size_t at = out.size();
    const size_t added = std::min(take, withOld);
    if (from) {
      out.insert(out.end(), from, from + take);
      AddBytes(out.data() + at, old, added);
    } else {
      out.insert(out.end(), old, old + added);  // zeros plus old bytes are the old bytes
      out.resize(at + take);
    }
    old += added;
    withOld -= added;
  });
}

}  // namespace SorvaHot::detail
