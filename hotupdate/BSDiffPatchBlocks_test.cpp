#include "hotupdate/BSDiffPatchBlocks.h"

#include <gtest/gtest.h>

#include <functional>

#include "hotupdate/Bzip2Decoder.h"
#include "hotupdate/HotupdateTestSupport.h"

namespace {

using namespace SorvaHot::detail;
using namespace SorvaHotTest;

Bytes DecodeWhole(std::span<const uint8_t> stream) {
  Bzip2Decoder decoder(stream);
  Bytes out(1 << 16);
  size_t got = 0;
  for (;;) {
    const size_t made = decoder.Read(out.data() + got, out.size() - got);
    got += made;
    if (got < out.size()) break;
    out.resize(out.size() * 2);
  }
  out.resize(got);
  return out;
}

// Zero runs long and short between stretches of code-like and random bytes,
// so the kept bytes come as pieces of every kind.
Bytes Mixed(size_t n, uint32_t seed) {
  Bytes out;
  std::mt19937 rng(seed);
  while (out.size() < n) {
    const size_t len = 1 + rng() % 70000;
    switch (rng() % 4) {
      case 0: out.insert(out.end(), len, 0); break;
      case 1: out.insert(out.end(), rng() % 300, 0); break;
      case 2: {
        Bytes b = CodeLike(len, static_cast<uint32_t>(rng()));
        out.insert(out.end(), b.begin(), b.end());
        break;
      }
      default: {
        Bytes b = Random(len, static_cast<uint32_t>(rng()));
        out.insert(out.end(), b.begin(), b.end());
      }
    }
  }
  out.resize(n);
  return out;
}

struct StreamCase {
  const char* name;
  std::function<Bytes()> data;
  int level;
  size_t blocks;  // expected blocks; 0: not counted
};

const StreamCase kStreams[] = {
    {"OneBlock", [] { return CodeLike(50000, 1); }, 9, 1},
    {"RandomAt100k", [] { return Random(350000, 2); }, 1, 4},
    {"LongZeroRuns", [] { return Bytes(30u << 20, 0); }, 1, 0},
    {"MixedAt100k", [] { return Mixed(3u << 20, 3); }, 1, 0},
    {"Empty", [] { return Bytes{}; }, 9, 0},
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class Bzip2Blocks : public ::testing::TestWithParam<StreamCase> {};

// Each block, made a stream of its own, decodes (by libbz2) to its part of
// the data; the parts make the whole.
TEST_P(Bzip2Blocks, CutAtBlocksAndDecodedOneByOneMakeTheWhole) {
  const Bytes data = GetParam().data();
  const Bytes stream = Bzip2(data, GetParam().level);
  auto blocks = SplitBzip2Blocks(stream);
  if (data.empty()) {
    EXPECT_FALSE(blocks);  // nothing to cut: decoded whole
    return;
  }
  ASSERT_TRUE(blocks);
  if (GetParam().blocks) {
    EXPECT_EQ(blocks->size(), GetParam().blocks);
  }
  Bytes joined;
  for (const auto& b : *blocks) {
    MappedBytes one = OneBlockStream(stream, b);
    Bytes part = DecodeWhole({one.data(), one.size()});
    joined.insert(joined.end(), part.begin(), part.end());
  }
  EXPECT_TRUE(joined == data) << joined.size() << " vs " << data.size();
}

// Read back in uneven pieces, by one lane and by several, the reader gives
// the stream's bytes; asking past its end fails.
TEST_P(Bzip2Blocks, ReaderGivesTheStreamInOrder) {
  const Bytes data = GetParam().data();
  const Bytes stream = Bzip2(data, GetParam().level);
  for (size_t lanes : {1, 2, 4}) {
    SCOPED_TRACE(lanes);
    BlockReader reader(stream, lanes);
    Bytes out;
    std::mt19937 rng(7);
    size_t at = 0;
    while (at < data.size()) {
      const size_t n = std::min<size_t>(data.size() - at, 1 + rng() % 200000);
      if (rng() % 2) {
        reader.Append(out, n);
      } else {
        out.resize(at + n);
        reader.Read(out.data() + at, n);
      }
      at += n;
    }
    EXPECT_TRUE(out == data);
    uint8_t one;
    EXPECT_THROW(reader.Read(&one, 1), AheadFailed);
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, Bzip2Blocks, ::testing::ValuesIn(kStreams),
                         [](const auto& info) { return std::string(info.param.name); });

// Old bytes are added to the first `available` bytes, zeros included.
TEST(BlockReader, AppendAddingAddsOldBytesToTheirCount) {
  const Bytes data = Mixed(1u << 20, 9);
  const Bytes old = Random(data.size(), 10);
  const Bytes stream = Bzip2(data, 1);
  BlockReader reader(stream, 2);
  Bytes out;
  const size_t available = data.size() - 12345;
  reader.AppendAdding(out, data.size(), old.data(), static_cast<int64_t>(available));
  Bytes expected = data;
  for (size_t i = 0; i < available; ++i) expected[i] = static_cast<uint8_t>(expected[i] + old[i]);
  EXPECT_TRUE(out == expected);
  BlockReader again(stream, 2);
  EXPECT_THROW(again.AppendAdding(out, 1, old.data(), -1), AheadFailed);
}

// Streams that do not cut cleanly are decoded whole, with the same bytes.
TEST(BlockReader, StreamsThatDoNotCutAreDecodedWhole) {
  const Bytes data = Random(350000, 11);
  const Bytes stream = Bzip2(data, 1);
  ASSERT_TRUE(SplitBzip2Blocks(stream));
  Bytes trailing = stream;  // a block marker after the end of the stream
  trailing.insert(trailing.end(), {0x31, 0x41, 0x59, 0x26, 0x53, 0x59, 0, 0});
  Bytes wrongCrc = stream;  // the stream's CRC no longer that of its blocks
  wrongCrc[wrongCrc.size() - 3] ^= 0x01;
  for (const Bytes* s : {&trailing, &wrongCrc}) {
    EXPECT_FALSE(SplitBzip2Blocks(*s));
    BlockReader reader(*s, 2);
    EXPECT_EQ(reader.Blocks(), 1u);
    Bytes out;
    reader.Append(out, data.size() / 2);  // short of the end, where the CRC is checked
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
  }
}

// A damaged block fails only a reading that reaches it; the blocks before it
// read as they are, and a reader left half read stops its lanes.
TEST(BlockReader, DamagedBlockFailsWhenReached) {
  const Bytes data = Random(350000, 12);
  Bytes stream = Bzip2(data, 1);
  auto blocks = SplitBzip2Blocks(stream);
  ASSERT_TRUE(blocks && blocks->size() == 4);
  const size_t third = static_cast<size_t>((*blocks)[2].bitBegin / 8) + 2000;
  stream[third] ^= 0xFF;
  {
    BlockReader reader(stream, 2);
    Bytes out;
    reader.Append(out, 150000);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
  }
  BlockReader reader(stream, 2);
  Bytes out;
  EXPECT_THROW(reader.Append(out, data.size()), AheadFailed);
}

}  // namespace
