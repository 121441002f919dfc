/*
 * Checks the ordered block reader, the scattered decode and the patch applier against known plain
 * data. Streams builds and packs the shared inputs; the two reader tests run over each of them,
 * first intact and then with one bit flipped, while the patch test assembles its own patch in
 * memory. Block positions come from FindBlocks, which must report at least four blocks so that the
 * split paths have real work.
 */
#include "hotupdate/Bzip2BlockReader.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>

#include "hotupdate/BSDiffPatch.h"
#include "hotupdate/Bzip2BlockReaderDetail.h"
#include "hotupdate/Bzip2ScatterDecode.h"
#include "hotupdate/HotupdateTestSupport.h"

namespace {

using namespace SorvaHot;
using namespace SorvaHotTest;

// Long zero runs: with 100k blocks every block expands to several MiB, far
// past what a worker keeps ahead.
Bytes ZeroHeavy(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(n, 0);
  // One byte lands every 200 to 299 positions, so the zero runs between them stay long.
  for (size_t i = 0; i < n; i += 200 + rng() % 100) out[i] = static_cast<uint8_t>(rng());
  return out;
}

struct Stream {
  const char* name;
  Bytes plain;
  Bytes packed;
};

std::vector<Stream> Streams() {
  Bytes mixed = CodeLike(2000000, 1);
  Bytes zeros = ZeroHeavy(24000000, 2);
  mixed.insert(mixed.end(), zeros.begin(), zeros.begin() + 8000000);
  std::vector<Stream> s = {{"SmallBlocks", CodeLike(1500000, 3), {}}, {"HugeBlocks", zeros, {}}, {"Mixed", mixed, {}}};
  for (auto& x : s) x.packed = Bzip2(x.plain, 1);
  return s;
}

TEST(Bzip2Readers, OrderedAndScatteredReadsGiveThePlainBytes) {
  for (const auto& s : Streams()) {
    SCOPED_TRACE(s.name);
    uint32_t crc;
    ASSERT_GE(detail::FindBlocks(s.packed, &crc)->size(), 4u);
    for (unsigned workers : {0u, 1u, 4u}) {
      Bzip2BlockReader r(s.packed, workers);
      // The 10 spare bytes let an overlong output show up in got, and make the last Read ask for
      // more than zero bytes, so that its 0 really means the end.
      Bytes out(s.plain.size() + 10);
      size_t got = 0, step = 12345;
      while (size_t n = r.Read(out.data() + got, std::min(step, out.size() - got))) got += n, step = step * 2 + 1;
      EXPECT_EQ(got, s.plain.size());
      out.resize(got);
      EXPECT_TRUE(out == s.plain);
    }
    for (unsigned threads : {1u, 3u, 8u}) {
      for (uint64_t needed : {uint64_t{1}, uint64_t{s.plain.size() / 3}, uint64_t{s.plain.size()}}) {
        Bytes out(needed, 0xEE);
        std::vector<uint8_t> hits(needed, 0);
        std::mutex mu;
        bool ok = detail::Bzip2ScatterDecode(s.packed, needed, threads, [&](uint64_t at, const uint8_t* p, size_t n) {
          ASSERT_LE(at + n, needed);
          std::memcpy(out.data() + at, p, n);
          // Pieces are meant to be disjoint, so the copy takes no lock; the counters take one so
          // that an overlap is counted as 2 instead of being lost in a race.
          std::lock_guard lock(mu);
          for (size_t i = 0; i < n; ++i) ++hits[at + i];
        });
        ASSERT_TRUE(ok) << threads << " " << needed;
        EXPECT_TRUE(std::equal(out.begin(), out.end(), s.plain.begin())) << threads << " " << needed;
        EXPECT_TRUE(std::all_of(hits.begin(), hits.end(), [](uint8_t h) { return h == 1; }));
      }
      // One byte more than the stream holds must fail on the single-decoder path (1 thread) and on
      // the split one alike.
      EXPECT_FALSE(detail::Bzip2ScatterDecode(s.packed, s.plain.size() + 1, threads, [](uint64_t, const uint8_t*, size_t) {}));
    }
  }
}

// Damage in a middle block: the ordered reader asks for a plain rereading,
// whose error is the decoder's; the scattered decode answers false.
TEST(Bzip2Readers, DamageInAMiddleBlock) {
  for (const auto& s : Streams()) {
    SCOPED_TRACE(s.name);
    uint32_t crc;
    auto blocks = *detail::FindBlocks(s.packed, &crc);
    Bytes bad = s.packed;
    // startBit counts bits, so dividing by 8 gives the byte; 200 bytes further on, one bit of the
    // block's packed data is flipped.
    bad[blocks[2].startBit / 8 + 200] ^= 0x10;
    Bzip2BlockReader split(bad, 4);
    Bytes out(s.plain.size());
    EXPECT_THROW(
        {
          size_t got = 0;
          while (size_t n = split.Read(out.data() + got, out.size() - got)) got += n;
        },
        detail::Bzip2SplitFailed);
    Bzip2BlockReader plain(bad, 0);
    EXPECT_THROW(plain.Read(out.data(), out.size()), std::runtime_error);
    EXPECT_FALSE(detail::Bzip2ScatterDecode(bad, s.plain.size(), 4, [](uint64_t, const uint8_t*, size_t) {}));
  }
}

// Past a million control triples the applier streams instead of holding
// them; the outcome stays that of bspatch.
TEST(Bzip2Readers, PatchWithMoreTriplesThanKeptInMemory) {
  const size_t n = (1u << 20) + 1000;
  Bytes ctrl;
  for (size_t i = 0; i < n; ++i) {
    // Each triple adds one diff byte, copies no extra bytes and seeks by 0, so n = 1049576 triples
    // yield n output bytes.
    uint8_t t[24] = {1};
    ctrl.insert(ctrl.end(), t, t + 24);
  }
  Bytes diff = CodeLike(n, 4), oldData = CodeLike(n, 5);
  Bytes c = Bzip2(ctrl), d = Bzip2(diff, 1), e = Bzip2({});
  Bytes patch(32);
  std::memcpy(patch.data(), "BSDIFF40", 8);
  auto put = [&](size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i) patch[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put(8, c.size());
  put(16, d.size());
  put(24, n);
  for (const Bytes* b : {&c, &d, &e}) patch.insert(patch.end(), b->begin(), b->end());
  Bytes expected(n);
  for (size_t i = 0; i < n; ++i) expected[i] = static_cast<uint8_t>(diff[i] + oldData[i]);
  Bytes out;
  BSDiffPatch::Apply(oldData, patch, out);
  EXPECT_TRUE(out == expected);
}

}  // namespace
