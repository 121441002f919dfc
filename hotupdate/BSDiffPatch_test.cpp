#include "hotupdate/BSDiffPatch.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <array>
#include <functional>
#include <stdexcept>

#include "hotupdate/Bzip2Decoder.h"
#include "hotupdate/HotupdateTestSupport.h"
#include "testkit/AddressLimit.h"

namespace {

using SorvaHot::BSDiffPatch;
using namespace SorvaHotTest;

void PutInt64(uint8_t* p, int64_t v) {
  uint64_t m = v < 0 ? static_cast<uint64_t>(-v) : static_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(m >> (8 * i));
  if (v < 0) p[7] |= 0x80;
}

struct Triple {
  int64_t x, y, z;
};

// A BSDIFF40 patch from its parts; the header lengths follow the blocks.
Bytes MakePatch(const std::vector<Triple>& triples, const Bytes& diff, const Bytes& extra, int64_t newLen) {
  Bytes ctrl;
  for (const auto& t : triples) {
    uint8_t b[24];
    PutInt64(b, t.x);
    PutInt64(b + 8, t.y);
    PutInt64(b + 16, t.z);
    ctrl.insert(ctrl.end(), b, b + 24);
  }
  Bytes c = Bzip2(ctrl), d = Bzip2(diff), e = Bzip2(extra);
  Bytes patch(32);
  std::memcpy(patch.data(), "BSDIFF40", 8);
  PutInt64(&patch[8], static_cast<int64_t>(c.size()));
  PutInt64(&patch[16], static_cast<int64_t>(d.size()));
  PutInt64(&patch[24], newLen);
  for (const Bytes* b : {&c, &d, &e}) patch.insert(patch.end(), b->begin(), b->end());
  return patch;
}

// ---- Against the reference tools -------------------------------------------

struct Pair {
  const char* name;
  std::function<void(Bytes& oldData, Bytes& newData)> make;
};

Bytes ScatteredEdits(const Bytes& old, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out = old;
  // address-like fix-ups: small increments of many words in one region
  for (size_t i = 4096; i + 4 < out.size() / 3; i += 64) out[i] = static_cast<uint8_t>(out[i] + 1 + (i >> 12) % 3);
  // scattered byte edits
  for (int k = 0; k < 40; ++k) out[rng() % out.size()] ^= 0x5A;
  // a large insertion of fresh data (runs past one chunk in the extra block)
  Bytes fresh = Random(1536 * 1024, seed + 1);
  out.insert(out.begin() + static_cast<long>(out.size() / 2), fresh.begin(), fresh.end());
  // a deletion near the end
  out.erase(out.end() - 300000, out.end() - 200000);
  return out;
}

const Pair kPairs[] = {
    {"OneByte", [](Bytes& o, Bytes& n) { o = {0x41}; n = {0x42}; }},
    {"TwoProgramBuilds",
     [](Bytes& o, Bytes& n) {
       o = ReadFile("/usr/bin/bsdiff");
       n = ReadFile("/usr/bin/bspatch");
     }},
    {"LibraryWithFixups",
     [](Bytes& o, Bytes& n) {
       o = ReadFile("/usr/lib/x86_64-linux-gnu/libbz2.so.1.0");
       n = o;
       Bytes prefix = CodeLike(4096, 3);
       n.insert(n.begin(), prefix.begin(), prefix.end());
       for (size_t i = 8192; i + 8 < n.size(); i += 24) n[i] = static_cast<uint8_t>(n[i] + 16);
     }},
    {"ScatteredEditsPast3MiB",
     [](Bytes& o, Bytes& n) {
       o = CodeLike(3 * 1024 * 1024 + 512 * 1024, 4);
       n = ScatteredEdits(o, 5);
     }},
};

class BSDiffPatchAgainstBspatch : public ::testing::TestWithParam<Pair> {};

TEST_P(BSDiffPatchAgainstBspatch, OutputEqualsBspatch) {
  if (!HaveTool("bsdiff") || !HaveTool("bspatch")) GTEST_SKIP() << "bsdiff/bspatch not installed";
  Bytes oldData, newData;
  GetParam().make(oldData, newData);
  TempDir dir;
  WriteFile(dir / "old", oldData);
  WriteFile(dir / "new", newData);
  ASSERT_EQ(RunTool("bsdiff " + dir / "old" + " " + dir / "new" + " " + dir / "patch"), 0);
  ASSERT_EQ(RunTool("bspatch " + dir / "old" + " " + dir / "ref" + " " + dir / "patch"), 0);
  Bytes patch = ReadFile(dir / "patch");
  Bytes reference = ReadFile(dir / "ref");
  ASSERT_EQ(reference, newData);

  Bytes out;
  BSDiffPatch::Apply(oldData, patch, out);
  EXPECT_TRUE(out == reference) << "sizes " << out.size() << " vs " << reference.size();
}

INSTANTIATE_TEST_SUITE_P(Pairs, BSDiffPatchAgainstBspatch, ::testing::ValuesIn(kPairs),
                         [](const auto& info) { return std::string(info.param.name); });

// Blocks of many bzip2 blocks, decoded ahead on their own threads: the
// outcome must be the one of a plain decoder, also for runs longer than one
// chunk and than the decode-ahead ring.
TEST(BSDiffPatch, ManyBlockStreamsAndLongRuns) {
  Bytes oldData = CodeLike(2 * 1024 * 1024, 7);
  Bytes diff = Random(3000000, 8);  // one x run of 3 000 000: chunks 1048576, 1048576, 902848
  Bytes extra = CodeLike(2500000, 9);
  Bytes patch(32);
  std::memcpy(patch.data(), "BSDIFF40", 8);
  Bytes c, d = Bzip2(diff, 1), e = Bzip2(extra, 1);
  {
    uint8_t b[48];
    PutInt64(b, 3000000);
    PutInt64(b + 8, 2500000);
    PutInt64(b + 16, -5);
    PutInt64(b + 24, 0);
    PutInt64(b + 32, 0);
    PutInt64(b + 40, 0);
    c = Bzip2(Bytes(b, b + 48));
  }
  PutInt64(&patch[8], static_cast<int64_t>(c.size()));
  PutInt64(&patch[16], static_cast<int64_t>(d.size()));
  PutInt64(&patch[24], 5500000);
  for (const Bytes* b : {&c, &d, &e}) patch.insert(patch.end(), b->begin(), b->end());

  Bytes expected(diff);
  for (size_t i = 0; i < oldData.size(); ++i) expected[i] = static_cast<uint8_t>(expected[i] + oldData[i]);
  expected.insert(expected.end(), extra.begin(), extra.end());

  Bytes out;
  BSDiffPatch::Apply(oldData, patch, out);
  ASSERT_EQ(out.size(), expected.size());
  EXPECT_TRUE(out == expected);
  if (HaveTool("bspatch")) {
    TempDir dir;
    WriteFile(dir / "old", oldData);
    WriteFile(dir / "patch", patch);
    ASSERT_EQ(RunTool("bspatch " + dir / "old" + " " + dir / "ref" + " " + dir / "patch"), 0);
    EXPECT_TRUE(ReadFile(dir / "ref") == out);
  }
}

// ---- Damaged and hostile patches -------------------------------------------

enum class Kind { Ok, Runtime, OutOfRange };

struct BadCase {
  const char* name;
  std::function<Bytes()> patch;
  Bytes oldData;
  Kind kind;
  const char* text;       // what() of the error, or nullptr to accept any text
  size_t outputBefore;    // bytes the output holds afterwards
};

Bytes Old16() { return Bytes(16, 1); }

int64_t ReadLength(const Bytes& p, size_t at) {
  int64_t v = 0;
  for (int i = 6; i >= 0; --i) v = (v << 8) | p[at + static_cast<size_t>(i)];
  return v;
}

// The header's length at `at` (8: control, 16: diff) replaced.
Bytes WithLength(Bytes p, size_t at, int64_t length) {
  PutInt64(&p[at], length);
  return p;
}

// The patch cut right after its diff block.
Bytes WithoutExtraBlock(Bytes p) {
  p.resize(32 + static_cast<size_t>(ReadLength(p, 8) + ReadLength(p, 16)));
  return p;
}

Bytes WithByte(Bytes p, size_t at, uint8_t value) {
  p[at] = value;
  return p;
}

const BadCase kBadCases[] = {
    {"WrongSignature", [] { return WithByte(MakePatch({{4, 0, 0}}, Bytes(4, 0), {}, 4), 7, '1'); }, Old16(),
     Kind::Runtime, "Corrupt patch.", 0},
    {"NegativeDiffLength", [] { return WithByte(MakePatch({{4, 0, 0}}, Bytes(4, 0), {}, 4), 23, 0x80); },
     Old16(), Kind::Runtime, "Corrupt patch.", 0},
    {"NegativeControlLength", [] { return WithByte(MakePatch({{4, 0, 0}}, Bytes(4, 0), {}, 4), 15, 0x81); },
     Old16(), Kind::Runtime, "Corrupt patch.", 0},
    {"NewLengthPast2GiB", [] { return MakePatch({{4, 0, 0}}, Bytes(4, 0), {}, 0x80000000LL); }, Old16(),
     Kind::Runtime, "Corrupt patch.", 0},
    {"NegativeZeroNewLengthIsEmpty",
     [] {
       Bytes p = MakePatch({}, {}, {}, 0);
       p[31] = 0x80;
       return p;
     },
     Old16(), Kind::Ok, nullptr, 0},
    {"EmptyOldAllExtra", [] { return MakePatch({{0, 5, 0}}, {}, Bytes(5, 9), 5); }, {}, Kind::Ok, nullptr, 5},
    {"EmptyEverything", [] { return MakePatch({}, {}, {}, 0); }, {}, Kind::Ok, nullptr, 0},
    {"XPastNewLength", [] { return MakePatch({{4, 2, 0}, {9, 0, 0}}, Bytes(4, 2), Bytes(2, 7), 10); }, Old16(),
     Kind::Runtime, "Corrupt patch.", 6},
    {"YPastNewLength", [] { return MakePatch({{4, 9, 0}}, Bytes(4, 2), Bytes(9, 7), 10); }, Old16(),
     Kind::Runtime, "Corrupt patch.", 4},
    {"OldPositionPastEnd", [] { return MakePatch({{4, 0, 20}, {4, 0, 0}}, Bytes(8, 2), {}, 8); }, Old16(),
     Kind::OutOfRange, "count", 4},
    {"OldPositionAtEndTakesDiffBytes", [] { return MakePatch({{4, 0, 12}, {4, 0, 0}}, Bytes(8, 2), {}, 8); },
     Old16(), Kind::Ok, nullptr, 8},
    {"OldPositionNegative", [] { return MakePatch({{4, 0, -9}, {4, 0, 0}}, Bytes(8, 2), {}, 8); }, Old16(),
     Kind::OutOfRange, "position", 4},
    {"ControlEndsEarly", [] { return MakePatch({{4, 0, 0}}, Bytes(8, 2), {}, 8); }, Old16(), Kind::Runtime,
     SorvaHot::detail::kEndOfStreamText, 4},
    {"DiffEndsEarly", [] { return MakePatch({{8, 0, 0}}, Bytes(5, 2), {}, 8); }, Old16(), Kind::Runtime,
     SorvaHot::detail::kEndOfStreamText, 0},
    {"ShorterThanHeader", [] { return Bytes{'B', 'S', 'D', 'I', 'F', 'F', '4', '0', 0, 0}; }, Old16(),
     Kind::Runtime, SorvaHot::detail::kEndOfStreamText, 0},
    {"DiffBlockNotBzip2",
     [] {
       Bytes p = MakePatch({{4, 0, 0}}, Bytes(4, 2), {}, 4);
       int64_t ctrl = p[8];
       p[32 + ctrl] = 'X';
       return p;
     },
     Old16(), Kind::Runtime, "bzip2 data error: not a bzip2 stream", 0},
    {"ExtraBlockTruncated",
     [] {
       Bytes p = MakePatch({{2, 3000000, 0}}, Bytes(2, 2), CodeLike(3000000, 11), 3000002);
       p.resize(p.size() - 200);
       return p;
     },
     Old16(), Kind::Runtime, nullptr, 2 + 2 * 1048576},
    // Damage in the first of several blocks shows when that block ends. (Like
    // bspatch, the applier reads no further than the bytes it needs, so a
    // damaged last block can go unseen; the patch operation's hash check
    // covers that.)
    {"DamagedFirstOfSeveralBlocks",
     [] {
       Bytes p = MakePatch({{2, 3000000, 0}}, Bytes(2, 2), CodeLike(3000000, 12), 3000002);
       size_t extraAt = 32 + p[8] + p[9] * 256u + p[16] + p[17] * 256u;
       p[extraAt + 2000] ^= 0xFF;
       return p;
     },
     Old16(), Kind::Runtime, "bzip2 data error: the compressed block is damaged", 2},
    // Control and diff lengths must end inside the patch, also when their sum
    // wraps past 2^63 or 2^64 and when no extra byte would be needed.
    {"LengthsThatWrapTheExtraOffset",
     [] {
       Bytes p = MakePatch({{0, 4, 0}}, {}, Bytes(4, 7), 4);
       PutInt64(&p[8], INT64_MAX);
       PutInt64(&p[16], INT64_MAX);
       return p;
     },
     Old16(), Kind::Runtime, "Corrupt patch.", 0},
    {"DiffLengthOf2To63Minus1", [] { return WithLength(MakePatch({{4, 0, 0}}, Bytes(4, 2), {}, 4), 16, INT64_MAX); },
     Old16(), Kind::Runtime, "Corrupt patch.", 0},
    {"ControlLengthOf2To63Minus1",
     [] { return WithLength(MakePatch({{4, 0, 0}}, Bytes(4, 2), {}, 4), 8, INT64_MAX); }, Old16(), Kind::Runtime,
     "Corrupt patch.", 0},
    {"DiffBlockOneBytePastTheEnd",
     [] {
       Bytes p = WithoutExtraBlock(MakePatch({{4, 0, 0}}, Bytes(4, 2), {}, 4));
       return WithLength(p, 16, ReadLength(p, 16) + 1);
     },
     Old16(), Kind::Runtime, "Corrupt patch.", 0},
    // Up to the patch's last byte is fine: no extra block, none needed.
    {"DiffBlockEndsThePatch", [] { return WithoutExtraBlock(MakePatch({{4, 0, 0}}, Bytes(4, 2), {}, 4)); }, Old16(),
     Kind::Ok, nullptr, 4},
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const Pair& p, std::ostream* os) { *os << p.name; }

class BSDiffPatchBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(BSDiffPatchBad, FailsLikeTheFormatSays) {
  const BadCase& c = GetParam();
  Bytes patch = c.patch();
  Bytes out;
  std::string what;
  Kind kind = Kind::Ok;
  try {
    BSDiffPatch::Apply(c.oldData, patch, out);
  } catch (const std::out_of_range& e) {
    kind = Kind::OutOfRange;
    what = e.what();
  } catch (const std::runtime_error& e) {
    kind = Kind::Runtime;
    what = e.what();
  }
  EXPECT_EQ(kind, c.kind) << what;
  if (c.text) {
    EXPECT_EQ(what, c.text);
  }
  EXPECT_EQ(out.size(), c.outputBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, BSDiffPatchBad, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Over a million control triples, each taking one byte of diff data.
TEST(BSDiffPatch, ManyShortTriples) {
  const size_t n = (1u << 20) + 1000;
  Bytes ctrl;
  for (size_t i = 0; i < n; ++i) {
    uint8_t t[24] = {1};
    ctrl.insert(ctrl.end(), t, t + 24);
  }
  Bytes diff = CodeLike(n, 4), oldData = CodeLike(n, 5);
  Bytes c = Bzip2(ctrl), d = Bzip2(diff, 1), e = Bzip2({});
  Bytes patch(32);
  std::memcpy(patch.data(), "BSDIFF40", 8);
  PutInt64(&patch[8], static_cast<int64_t>(c.size()));
  PutInt64(&patch[16], static_cast<int64_t>(d.size()));
  PutInt64(&patch[24], static_cast<int64_t>(n));
  for (const Bytes* b : {&c, &d, &e}) patch.insert(patch.end(), b->begin(), b->end());
  Bytes expected(n);
  for (size_t i = 0; i < n; ++i) expected[i] = static_cast<uint8_t>(diff[i] + oldData[i]);
  Bytes out;
  BSDiffPatch::Apply(oldData, patch, out);
  EXPECT_TRUE(out == expected);
}

TEST(BSDiffPatch, ShortOldDataLeavesDiffBytesForTheMissingTail) {
  Bytes oldData = {10, 20, 30};
  Bytes patch = MakePatch({{5, 1, 0}}, {1, 1, 1, 1, 1}, {99}, 6);
  Bytes out = {7};  // output is appended to
  BSDiffPatch::Apply(oldData, patch, out);
  EXPECT_EQ(out, (Bytes{7, 11, 21, 31, 1, 1, 99}));
}

// A 32-byte header and a few bytes of blocks may claim 2 GiB of new data;
// memory is taken as data arrives, not as claimed.
TEST(BSDiffPatch, ClaimedLengthsDoNotTakeMemoryBeforeTheData) {
  Bytes patch = MakePatch({{0x7FFFFFFF, 0, 0}}, Bytes(10, 0), {}, 0x7FFFFFFF);
  struct rusage before {}, after {};
  getrusage(RUSAGE_SELF, &before);
  Bytes out;
  try {
    BSDiffPatch::Apply(Old16(), patch, out);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), SorvaHot::detail::kEndOfStreamText);
  }
  getrusage(RUSAGE_SELF, &after);
  EXPECT_TRUE(out.empty());
  EXPECT_LT(out.capacity(), 64u << 20);
#ifndef __SANITIZE_ADDRESS__  // the sanitizer maps shadow memory for every reservation
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024) << "KiB";
#endif
}

// Hostile patches found by fuzzing: each must fail at once, without taking
// the memory its header claims and without spinning.
TEST(BSDiffPatch, HostilePatchesFailCheaply) {
  // 1: bare block magics in the extra region, a new length of 2^31-1 and one
  // triple that asks for all of it as extra bytes.
  Bytes magics = {'B', 'Z', 'h', '9'};
  for (int i = 0; i < 48; ++i) magics.insert(magics.end(), {0x31, 0x41, 0x59, 0x26, 0x53, 0x59, 0, 0, 0, 0});
  magics.insert(magics.end(), {0x17, 0x72, 0x45, 0x38, 0x50, 0x90, 0, 0, 0, 0});
  Bytes bare = MakePatch({{0, 0x7FFFFFFF, 0}}, {}, {}, 0x7FFFFFFF);
  bare.resize(bare.size() - Bzip2({}).size());
  bare.insert(bare.end(), magics.begin(), magics.end());
  // 2: a control block that is bzip2 of 16.7M triples (0,0,0), for a new
  // length of 1 (made once with Python's bz2 module, kept as a file).
  Bytes idle = ReadFile(std::string(SORVA_HOTUPDATE_TESTDATA) + "/bsdiff/zero-triples.patch");
  ASSERT_FALSE(idle.empty());
  struct Case {
    const char* name;
    Bytes patch;
    const char* text;
  } cases[] = {
      {"bare block magics", bare, nullptr},
      {"zero-progress triples", idle, "Corrupt patch."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    struct rusage before {}, after {};
    getrusage(RUSAGE_SELF, &before);
    Bytes out;
    try {
      BSDiffPatch::Apply(Old16(), c.patch, out);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      if (c.text) {
        EXPECT_STREQ(e.what(), c.text);
      }
    }
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(out.capacity(), 64u << 20);
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024) << "KiB";
#endif
  }
}

// Headers that claim 2 GiB of new data (or blocks far past the patch's end)
// fail in a process that may map only a few hundred MiB more: nothing is
// reserved for a claim before the data backs it.
TEST(BSDiffPatch, HostileHeadersFitASmallAddressSpace) {
  SORVA_SKIP_WITHOUT_ADDRESS_LIMIT();
  Bytes huge = MakePatch({{0x7FFFFFFF, 0, 0}}, Bytes(10, 0), {}, 0x7FFFFFFF);
  Bytes blocks = huge;
  PutInt64(&blocks[8], 0x7FFFFFFF);
  PutInt64(&blocks[16], 0x7FFFFFFF);
  for (const Bytes* patch : {&huge, &blocks}) {
    auto outcome = Testkit::RunUnderAddressLimit(384u << 20, [&] {
      Bytes out;
      try {
        BSDiffPatch::Apply(Old16(), *patch, out);
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::exception&) {
        return out.capacity() < (64u << 20);
      }
      return false;
    });
    EXPECT_TRUE(outcome.Passed()) << outcome.Describe();
  }
}

// A caller that knows the new data's length holds the header to it before
// any block is decoded (a diff block that is not bzip2 at all shows which
// came first), and the output is reserved once at that length.
TEST(BSDiffPatch, ExpectedNewLengthIsHeldToTheHeader) {
  const Bytes good = MakePatch({{4, 3, 0}}, Bytes(4, 2), Bytes(3, 7), 7);
  Bytes garbled = good;
  garbled[32 + static_cast<size_t>(ReadLength(good, 8))] ^= 0xFF;
  struct Case {
    const char* name;
    const Bytes& patch;
    int64_t expected;
    const char* text;  // nullptr: applies
  } cases[] = {
      {"length as claimed", good, 7, nullptr},
      {"one more", good, 7 + 1, "Corrupt patch."},
      {"one less", good, 7 - 1, "Corrupt patch."},
      {"negative", good, -7, "Corrupt patch."},
      {"other length, garbled block", garbled, 7 ^ 1, "Corrupt patch."},
      {"length as claimed, garbled block", garbled, 7, "bzip2 data error: not a bzip2 stream"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    try {
      BSDiffPatch::Apply(Old16(), c.patch, out, nullptr, c.expected);
      EXPECT_EQ(c.text, nullptr);
      EXPECT_EQ(out, (Bytes{3, 3, 3, 3, 7, 7, 7}));
      EXPECT_EQ(out.capacity(), 7u);
    } catch (const std::runtime_error& e) {
      ASSERT_NE(c.text, nullptr) << e.what();
      EXPECT_STREQ(e.what(), c.text);
      EXPECT_TRUE(out.empty());
    }
  }
}

// A 1.6 KB patch whose header claims 2^31-1 bytes and whose extra block is
// bzip2 of that many zeros (made once with Python's bz2 module): held to the
// length the caller expects it fails in a process that may map only 256 MiB
// more, while a good patch still applies there.
TEST(BSDiffPatch, ClaimOfTwoGiBFailsWithinTheExpectedLength) {
  SORVA_SKIP_WITHOUT_ADDRESS_LIMIT();
  const Bytes hostile = ReadFile(std::string(SORVA_HOTUPDATE_TESTDATA) + "/bsdiff/claims-2GiB-zeros.patch");
  ASSERT_EQ(ReadLength(hostile, 24), 0x7FFFFFFF);
  const Bytes newData = CodeLike(3u << 20, 21);
  const Bytes good = MakePatch({{0, static_cast<int64_t>(newData.size()), 0}}, {}, newData,
                               static_cast<int64_t>(newData.size()));
  auto outcome = Testkit::RunUnderAddressLimit(256u << 20, [&] {
    Bytes out;
    try {
      BSDiffPatch::Apply(Old16(), hostile, out, nullptr, static_cast<int64_t>(newData.size()));
      return false;
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::runtime_error& e) {
      if (std::string(e.what()) != "Corrupt patch.") return false;
    }
    BSDiffPatch::Apply(Old16(), good, out, nullptr, static_cast<int64_t>(newData.size()));
    return out == newData;
  });
  EXPECT_TRUE(outcome.Passed()) << outcome.Describe();
}

// A set cancel flag stops the applier between chunks, output given back.
TEST(BSDiffPatch, CancelFlagStopsBetweenChunks) {
  Bytes patch = MakePatch({{0, 5000000, 0}}, {}, Bytes(5000000, 3), 5000000);
  std::atomic<bool> cancel{true};
  Bytes out;
  try {
    BSDiffPatch::Apply(Old16(), patch, out, &cancel);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), BSDiffPatch::kCancelledText);
  }
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(out.capacity(), 0u);
  cancel = false;
  BSDiffPatch::Apply(Old16(), patch, out, &cancel);
  EXPECT_EQ(out, Bytes(5000000, 3));
}

TEST(BSDiffPatch, SearchFindsLongestMatch) {
  const uint8_t oldData[] = {'a', 'b', 'c'};
  const uint8_t newData[] = {'b', 'c', 'x'};
  const int I[] = {0, 1, 2};
  int pos = -1;
  EXPECT_EQ(BSDiffPatch::Search(I, oldData, newData, 0, 0, 2, pos), 2);
  EXPECT_EQ(pos, 1);
}

}  // namespace
