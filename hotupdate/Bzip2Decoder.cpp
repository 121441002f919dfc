/*
 * Feeds an in-memory bzip2 stream to libbz2 and hands out the decoded bytes in whatever amounts
 * the caller asks for. Read keeps its position in _fed and in the library's own state, so each
 * call continues where the last one stopped. _open tells whether the library still holds memory to
 * release, and _ended makes further reads return 0.
 */
#include "hotupdate/Bzip2Decoder.h"

#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace SorvaHot::detail {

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

namespace {

// libbz2's working arrays (up to 3.6 MB for a stream of 900 kB blocks) are
// mapped and unmapped here, so a decoder that has ended gives its memory
// back to the system at once instead of leaving it in a heap.
constexpr size_t kMapFrom = size_t{32} << 10;
// Room before the returned pointer for the total size; 16 bytes also preserve a 16-byte alignment.
constexpr size_t kHeader = 16;

void* BzAlloc(void*, int items, int size) {
  const size_t bytes = static_cast<size_t>(items) * static_cast<size_t>(size) + kHeader;
  void* p;
  if (bytes >= kMapFrom) {
    p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
  } else {
    p = std::malloc(bytes);
    if (!p) return nullptr;
  }
  // BzFree compares this total, header included, with kMapFrom again to choose between munmap and
  // free.
  std::memcpy(p, &bytes, sizeof(bytes));
  return static_cast<char*>(p) + kHeader;
}

void BzFree(void*, void* at) {
  if (!at) return;
  void* p = static_cast<char*>(at) - kHeader;
  size_t bytes;
  std::memcpy(&bytes, p, sizeof(bytes));
  if (bytes >= kMapFrom)
    ::munmap(p, bytes);
  else
    std::free(p);
}

}  // namespace

Bzip2Decoder::Bzip2Decoder(std::span<const uint8_t> in) : _in(in) {
  std::memset(&_bz, 0, sizeof(_bz));
  _bz.bzalloc = BzAlloc;
  _bz.bzfree = BzFree;
  int rc = BZ2_bzDecompressInit(&_bz, 0, 0);
  if (rc != BZ_OK) throw std::runtime_error(Bzip2ErrorText(rc));
  _open = true;
}

Bzip2Decoder::~Bzip2Decoder() {
  if (_open) BZ2_bzDecompressEnd(&_bz);
}

size_t Bzip2Decoder::Read(uint8_t* dst, size_t n) {
  size_t got = 0;
  while (got < n && !_ended) {
    if (_bz.avail_in == 0 && _fed < _in.size()) {
      // avail_in and avail_out are unsigned int, so larger spans go through in slices of at most
      // UINT_MAX.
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
      // Ending here releases the memory without waiting for the destructor; clearing _open keeps
      // the destructor from ending it twice.
      BZ2_bzDecompressEnd(&_bz);
      _open = false;
      break;
    }
    if (rc != BZ_OK) throw std::runtime_error(Bzip2ErrorText(rc));
    // No output, no input left and none to feed means the stream was cut short; without this test
    // the loop would never finish.
    if (made == 0 && _bz.avail_in == 0 && _fed == _in.size())
      throw std::runtime_error(kEndOfStreamText);
  }
  return got;
}

}  // namespace SorvaHot::detail
