/*
 * Checks the NRBF serializer against streams stored from the .NET formatter, against streams
 * assembled by hand and, where Mono is installed, against its live formatter. Goldens pairs each
 * stored file with the record it should hold; the same list drives the read and write comparison,
 * the damage test and the Mono read-back. Dump turns records into the text that the peer program
 * also prints, so both sides compare as strings. StreamBuilder writes records byte by byte for
 * layouts and false counts that the serializer's own writer is not used to make. The last tests
 * cover files, stream positions and the descriptions of the change list types.
 */
#include "hotupdate/BinarySerializer.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "hotupdate/ChangeList.h"
#include "hotupdate/HotupdateTestSupport.h"
#include "hotupdate/HybridManifest.h"
#include "testkit/AddressLimit.h"

namespace {

using ChangeList::BinarySerializer;
using ChangeList::FileCollection;
using ChangeList::Texts;
using SorvaHybrid::HybridManifest;
using SorvaHybrid::HybridManifestItem;
using namespace SorvaHotTest;
using CL = ChangeList::ChangeList;

const std::string kData = std::string(SORVA_HOTUPDATE_TESTDATA) + "/nrbf/";
const std::string H1 = "0123456789ABCDEF0123456789ABCDEF";
const std::string H2 = "FEDCBA9876543210FEDCBA9876543210";

HybridManifestItem I(int32_t s, int32_t l) { return HybridManifestItem(s, l); }
using Items = std::vector<std::optional<HybridManifestItem>>;

// The dump format of the peer program (testdata/NrbfPeer.cs).
std::string Quoted(const std::optional<std::string>& s) { return s ? "\"" + *s + "\"" : "<null>"; }
// A missing array prints as <null> and an empty one as [], so the two stay apart in a comparison.
// An array of item (1,2), a null and item (3,4) prints as [1:2,<null>,3:4].
std::string Dump(const HybridManifest::Items& a) {
  if (!a) return "<null>";
  std::string s = "[";
  for (size_t i = 0; i < a->size(); ++i) {
    if (i) s += ",";
    s += (*a)[i] ? std::to_string((*a)[i]->Start()) + ":" + std::to_string((*a)[i]->Length()) : "<null>";
  }
  return s + "]";
}
std::string Dump(const Texts& a) {
  if (!a) return "<null>";
  std::string s = "[";
  for (size_t i = 0; i < a->size(); ++i) s += (i ? "," : "") + Quoted((*a)[i]);
  return s + "]";
}
// The order and spacing here must match what the peer prints, because MonoReadsOurStreams compares
// whole lines with this text.
std::string Dump(const HybridManifest& m) {
  return "manifest " + std::to_string(m.LengthIn()) + " " + Quoted(m.HashIn()) + " " + std::to_string(m.LengthOut()) +
         " " + Quoted(m.HashOut()) + " " + std::to_string(m.Version()) + " " + Dump(m.MetaItems()) + " " +
         Dump(m.DataItems());
}
std::string Dump(const std::optional<FileCollection>& f) {
  return f ? "{" + Dump(f->Folders) + " " + Dump(f->Files) + " " + Dump(f->Extensions) + "}" : "<null>";
}
std::string Dump(const CL& c) {
  return "changelist " + Quoted(c.PathFrom) + " " + Quoted(c.PathTo) + " " + Dump(c.Create) + " " + Dump(c.Delete) +
         " " + Dump(c.Modify);
}

// The items at 2 and 299 leave a run of 2 nulls in front and a run of 296 between them. The format
// has a null-run record with a one-byte count and one with a 32-bit count; 296 does not fit the
// first, so both sizes of run are covered.
Items NullRuns() {
  Items a(300);
  a[2] = I(2, 3);
  a[299] = I(-1, 2147483647);
  return a;
}

// The records the peer wrote into testdata/nrbf with the .NET formatter.
struct Golden {
  const char* file;
  // Each entry of Goldens sets exactly one of manifest and changeList. The tests look at manifest
  // alone and dereference changeList without a check when it is empty, so a new entry must keep to
  // this.
  std::optional<HybridManifest> manifest;
  std::optional<CL> changeList;
  bool sameBytes;  // false where the peer shares one object that C++ holds twice
};

std::vector<Golden> Goldens() {
  // Used below as both Create and Modify of changelist_partial.bin. The C++ record holds two
  // separate copies, so our writer emits the collection twice and only the values, not the bytes,
  // can be compared there.
  FileCollection fc({{"d"}}, std::nullopt, Texts({{".lua"}, {".lua"}}));
  return {
      {"manifest_empty.bin", HybridManifest(0, H1, 16, H2, 1, Items{}, Items{}), std::nullopt, true},
      {"manifest_one.bin", HybridManifest(1234, H1, 1248, H2, 7, Items{I(0, 1234)}, Items{}), std::nullopt, true},
      {"manifest_several.bin",
       HybridManifest(5000, H1, 5008, H2, 42, Items{I(0, 100), I(100, 200)},
                      Items{I(300, 1000), I(1300, 2000), I(3300, 1700)}),
       std::nullopt, true},
      {"manifest_nulls.bin",
       HybridManifest(-5, std::nullopt, INT32_MIN, H2, 0, std::nullopt,
                      Items{std::nullopt, I(9, 9), std::nullopt, std::nullopt, I(10, 10)}),
       std::nullopt, true},
      {"manifest_nullruns.bin", HybridManifest(1, H1, 2, H2, 3, NullRuns(), std::nullopt), std::nullopt, true},
      {"manifest_samehash.bin", HybridManifest(10, H1, 32, H1, 2, Items{I(0, 10)}, Items{I(0, 5), I(5, 5)}),
       std::nullopt, true},
      {"manifest_unicode.bin",
       HybridManifest(1, "\xC3\xA9t\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80", 2, "", 3, Items{}, std::nullopt),
       std::nullopt, true},
      {"changelist.bin", std::nullopt,
       CL("from/a", "to/b", Texts({{"f1"}, {"f2"}}), Texts({{"x.txt"}, std::nullopt, {"x.txt"}}), Texts({{"gone.bin"}}),
          Texts(std::vector<std::optional<ChangeList::SharedText>>{})),
       true},
      {"changelist_partial.bin", std::nullopt, CL(std::nullopt, "to", fc, std::nullopt, fc), false},
      // Texts first written as members and met again in string arrays.
      {"changelist_member_array.bin", std::nullopt,
       CL("a", "b", Texts({{"a"}}), std::nullopt, std::nullopt, std::nullopt), true},
      {"changelist_member_array_new.bin", std::nullopt,
       CL("a", "b", Texts({{"a"}, {"c"}}), Texts({{"e"}}), std::nullopt, std::nullopt), true},
      {"changelist_two_members.bin", std::nullopt,
       CL("a", "b", Texts({{"a"}, {"b"}, {"c"}}), std::nullopt, std::nullopt, std::nullopt), true},
      {"changelist_member_arrays.bin", std::nullopt,
       CL("a", "b", Texts({{"a"}, {"a"}, {"c"}}), Texts({{"c"}, {"a"}, {"d"}}), Texts({{"b"}}), std::nullopt), true},
      // Texts met again as array elements: an id is spent on each, except
      // where the array element written just before (in this or an earlier
      // array, nulls and members passed over) is the same text.
      {"changelist_repeat_self.bin", std::nullopt,
       CL("p", "q", Texts({{"x"}, {"x"}, {"x"}, {"z"}}), std::nullopt, std::nullopt, std::nullopt), true},
      {"changelist_repeat_other.bin", std::nullopt,
       CL("p", "q", Texts({{"x"}, {"y"}, {"x"}, {"z1"}, {"y"}, {"y"}, {"z2"}}), std::nullopt, std::nullopt,
          std::nullopt),
       true},
      {"changelist_repeat_across.bin", std::nullopt,
       CL("p", "q", Texts({{"x"}}), Texts({{"x"}, {"z1"}}), Texts({{"y"}}), Texts({{"x"}, {"y"}, {"z2"}})), true},
      {"changelist_member_twice.bin", std::nullopt,
       CL("a", "b", Texts({{"a"}}), Texts({{"a"}, {"z"}}), std::nullopt, std::nullopt), true},
      {"changelist_repeat_nulls.bin", std::nullopt,
       CL("a", "b",
          Texts({{"x"}, std::nullopt, {"x"}, {"z1"}, std::nullopt, std::nullopt, {"a"}, std::nullopt, {"a"}, {"z2"}}),
          Texts({std::nullopt, {"a"}, {"b"}, {"z3"}}), Texts(std::vector<std::optional<ChangeList::SharedText>>{std::nullopt}),
          Texts({{"b"}, std::nullopt, {"x"}, {"z4"}})),
       true},
      {"changelist_member_last.bin", std::nullopt,
       CL("a", "b", Texts({{"b"}}), Texts({{"a"}, {"b"}, {"z1"}}),
          Texts({{"z1"}, {"b"}, {"b"}, std::nullopt, {"a"}, {"z2"}}), Texts({{"c"}, {"a"}, {"c"}, {"z3"}})),
       true},
  };
}

TEST(BinarySerializer, WritesAndReadsTheFormattersStreams) {
  for (const auto& g : Goldens()) {
    SCOPED_TRACE(g.file);
    Bytes golden = ReadFile(kData + g.file);
    ASSERT_FALSE(golden.empty());
    if (g.manifest) {
      auto read = BinarySerializer::ConvertFromBytes<HybridManifest>(golden);
      ASSERT_TRUE(read);
      EXPECT_EQ(Dump(*read), Dump(*g.manifest));
      // The root's class decides, so a readable manifest stream must still give no change list.
      // The other branch checks the reverse.
      EXPECT_FALSE(BinarySerializer::ConvertFromBytes<CL>(golden));
      auto written = BinarySerializer::ConvertToBytes(*g.manifest);
      ASSERT_TRUE(written);
      if (g.sameBytes) {
        EXPECT_TRUE(*written == golden);
      }
    } else {
      auto read = BinarySerializer::ConvertFromBytes<CL>(golden);
      ASSERT_TRUE(read);
      EXPECT_EQ(Dump(*read), Dump(*g.changeList));
      EXPECT_FALSE(BinarySerializer::ConvertFromBytes<HybridManifest>(golden));
      auto written = BinarySerializer::ConvertToBytes(*g.changeList);
      ASSERT_TRUE(written);
      if (g.sameBytes) {
        EXPECT_TRUE(*written == golden);
      }
      // Reading our own output back also covers the entry whose bytes may differ from the stored
      // file, where the byte comparison above is skipped.
      EXPECT_EQ(BinarySerializer::ConvertFromBytes<CL>(*written), g.changeList);
    }
  }
}

TEST(BinarySerializer, RootOfAnotherClassGivesNone) {
  Bytes item = ReadFile(kData + "item.bin");
  // The stream is sound but its root is a single item. It must be refused as a manifest and
  // accepted as the item (3,4), which shows that the refusal comes from the class and not from
  // damage.
  EXPECT_FALSE(BinarySerializer::ConvertFromBytes<HybridManifest>(item));
  auto read = BinarySerializer::ConvertFromBytes<HybridManifestItem>(item);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, I(3, 4));
  // The same class name from another library is another class.
  Bytes other = ReadFile(kData + "manifest_one.bin");
  auto at = std::search(other.begin(), other.end(), std::begin("SorvaHybrid,") , std::end("SorvaHybrid,") - 2);
  ASSERT_NE(at, other.end());
  *(at + 10) = 'Q';
  EXPECT_FALSE(BinarySerializer::ConvertFromBytes<HybridManifest>(other));
}

// Every prefix and every single-byte change of the golden streams: a prefix
// never reads, and nothing crashes or runs away (the sanitizer build checks).
TEST(BinarySerializer, TruncatedAndMangledStreamsAreSafe) {
  for (const auto& g : Goldens()) {
    Bytes golden = ReadFile(kData + g.file);
    // n stops one short of the full size. The longest prefix therefore lacks just the final byte,
    // the record that marks the end of the stream, and must fail even though all the objects are
    // already there. The shortest is empty input.
    for (size_t n = 0; n < golden.size(); ++n) {
      std::span<const uint8_t> prefix(golden.data(), n);
      EXPECT_FALSE(BinarySerializer::ConvertFromBytes<HybridManifest>(prefix)) << g.file << " " << n;
      EXPECT_FALSE(BinarySerializer::ConvertFromBytes<CL>(prefix)) << g.file << " " << n;
    }
    for (size_t i = 0; i < golden.size(); ++i) {
      // The results are dropped on purpose: a changed byte inside an integer or a text can still
      // leave a readable record, so neither outcome would be an error.
      for (uint8_t v : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
        Bytes m = golden;
        m[i] = v;
        (void)BinarySerializer::ConvertFromBytes<HybridManifest>(m);
        (void)BinarySerializer::ConvertFromBytes<CL>(m);
      }
    }
  }
}

// Streams laid out otherwise than the formatter does: other ids, records
// nested in place, references to records that come later, hostile counts.
class StreamBuilder {
 public:
  // The building methods append and return the builder itself, so calls chain in the order of the
  // bytes in the stream. Nothing is checked, which is what lets the tests write broken streams.
  StreamBuilder& B(uint8_t b) {
    _b.push_back(b);
    return *this;
  }
  // Little-endian, as the format stores integers: 7 becomes 07 00 00 00. The cast to unsigned
  // keeps the shifts well defined for negative values, and -1 becomes FF FF FF FF.
  StreamBuilder& I32(int32_t v) {
    for (int i = 0; i < 4; ++i) _b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return *this;
  }
  // The format stores a text's length in groups of 7 bits, with the high bit meaning that more
  // follows. One byte is therefore enough only up to 127 bytes; the library name below takes 66.
  // Longer lengths have to be written with B.
  StreamBuilder& S(const std::string& s) {
    B(static_cast<uint8_t>(s.size()));
    _b.insert(_b.end(), s.begin(), s.end());
    return *this;
  }
  // Record type 0: the root's id, a header id of -1, then major version 1 and minor version 0.
  StreamBuilder& Header(int32_t root) { return B(0).I32(root).I32(-1).I32(1).I32(0); }
  StreamBuilder& Library(int32_t id) { return B(12).I32(id).S("SorvaHybrid, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null"); }
  // Describes the manifest class and opens the object with the given id. The seven member values
  // are not written here; the caller must append them next, in the order of the names.
  StreamBuilder& ManifestClass(int32_t id, int32_t lib) {
    B(5).I32(id).S("SorvaHybrid.HybridManifest").I32(7);
    for (const char* n : {"_lengthIn", "_hashIn", "_lengthOut", "_hashOut", "_version", "_metaItems", "_dataItems"}) S(n);
    // Seven type codes come first, one per member: 0 for a primitive, 1 for a string, 4 for a
    // class from a library. The details follow for the members that need them: 8 (Int32) for each
    // of the three primitives, then class name and library id for each of the two arrays. Strings
    // have none.
    B(0).B(1).B(0).B(1).B(0).B(4).B(4).B(8).B(8).B(8);
    S("SorvaHybrid.HybridManifestItem[]").I32(lib).S("SorvaHybrid.HybridManifestItem[]").I32(lib);
    return I32(lib);
  }
  // Unlike ManifestClass this writes a complete object, both values included. Its id can later
  // serve as the class description for further items, through record type 1.
  StreamBuilder& ItemClass(int32_t id, int32_t lib, int32_t start, int32_t length) {
    return B(5).I32(id).S("SorvaHybrid.HybridManifestItem").I32(2).S("_start").S("_length").B(0).B(0).B(8).B(8)
        .I32(lib).I32(start).I32(length);
  }
  // Record type 7 with a single dimension of the given length. Only the head is written, so the
  // caller appends the elements, and the tests can claim a length that the elements do not bear
  // out.
  StreamBuilder& ArrayHead(int32_t id, int32_t length, int32_t lib) {
    return B(7).I32(id).B(0).I32(1).I32(length).B(4).S("SorvaHybrid.HybridManifestItem").I32(lib);
  }
  // Appends the end record to the builder itself before returning the bytes, so it belongs last
  // and is called once per builder.
  Bytes Done() { return B(11)._b; }

 private:
  Bytes _b;
};

TEST(BinarySerializer, ReadsOtherLayoutsTheFormatAllows) {
  // Root 1000, library 77, the hash shared by a reference to a string that
  // is defined later, the first array nested in place with its items nested
  // in place, the second array and its item referenced and defined after.
  StreamBuilder s;
  s.Header(1000).Library(77).ManifestClass(1000, 77);
  // The first five members: 10, a reference (record 9) to string 5000 that has not appeared yet,
  // 20, string 5000 itself (record 6) with the text ABC, and version 3. Both hashes must come out
  // as ABC, so the first can only be settled once the second has been read.
  s.I32(10).B(9).I32(5000).I32(20).B(6).I32(5000).S("ABC").I32(3);
  // Three elements written in place: a full item (1,2) with id 3000, a null (record 10), and an
  // item (3,4) that borrows its class description from 3000 through record type 1.
  s.ArrayHead(2000, 3, 77).ItemClass(3000, 77, 1, 2).B(10).B(1).I32(3001).I32(3000).I32(3).I32(4);
  // The seventh member is only a reference. Array 2001 follows after the manifest is complete, and
  // its one element refers in turn to item 3002, which comes last.
  s.B(9).I32(2001);
  s.ArrayHead(2001, 1, 77).B(9).I32(3002);
  s.B(1).I32(3002).I32(3000).I32(5).I32(6);
  auto m = BinarySerializer::ConvertFromBytes<HybridManifest>(s.Done());
  ASSERT_TRUE(m);
  EXPECT_EQ(Dump(*m), "manifest 10 \"ABC\" 20 \"ABC\" 3 [1:2,<null>,3:4] [5:6]");
}

TEST(BinarySerializer, HostileStreamsGiveNone) {
  auto base = [] {
    StreamBuilder s;
    // Fills five of the seven members (1, null, 2, null, 3), which leaves the two arrays to the
    // cases. A new builder is returned on each call, so what one case appends does not reach the
    // next.
    s.Header(1).Library(2).ManifestClass(1, 2).I32(1).B(10).I32(2).B(10).I32(3);
    return s;
  };
  // Several cases turn on a single number: three nulls for an array of two, a first array given as
  // a reference to id 1, which is the manifest itself, or an array that claims id 1 for a second
  // time. The name is printed on failure, since all cases share one expectation.
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"a huge null run", base().B(9).I32(3).B(10).ArrayHead(3, 0x7FFFFFFF, 2).B(14).I32(0x7FFFFFFF).Done()},
      {"a null run past the length", base().B(9).I32(3).B(10).ArrayHead(3, 2, 2).B(13).B(3).Done()},
      {"an array longer than the stream", base().B(9).I32(3).B(10).ArrayHead(3, 1000000, 2).B(10).Done()},
      {"an unresolved reference", base().B(9).I32(3).B(10).Done()},
      {"a reference to the wrong kind", base().B(9).I32(1).B(10).Done()},
      {"a duplicate id", base().B(9).I32(3).B(10).ArrayHead(1, 0, 2).Done()},
      {"an unknown record", base().B(9).I32(3).B(10).B(0x55).Done()},
      {"a version 2 header", [] {
         StreamBuilder s;
         s.B(0).I32(1).I32(-1).I32(2).I32(0);
         return s.Done();
       }()},
  };
  for (const auto& c : cases) EXPECT_FALSE(BinarySerializer::ConvertFromBytes<HybridManifest>(c.bytes)) << c.name;

  // Deeply nested arrays run into the nesting limit instead of the stack.
  StreamBuilder deep;
  deep.Header(1).Library(2).ManifestClass(1, 2).I32(1).B(10).I32(2).B(10).I32(3);
  // Record type 16 is an array of objects. Each one has length 1 and its only element is the next
  // array, so a reader that descends for each element would go 100000 levels deep. The ids start
  // at 10 to keep clear of 1 and 2, which are already taken.
  for (int i = 0; i < 100000; ++i) deep.B(16).I32(10 + i).I32(1);
  EXPECT_FALSE(BinarySerializer::ConvertFromBytes<HybridManifest>(deep.Done()));
}

// Shared references are legal. A text shared by many entries is built once
// and shared, so whatever our writer writes maps: one 1000-character text in
// 1000 entries is 6 KB of stream. An object or array shared by many members
// is still built for each of them: three members on one collection whose
// three members are one array that holds one text 4000 times is 21 KB of
// stream and nine arrays of 4000 entries. What the mapping builds is bounded
// by the stream's length. A record of distinct texts as large as that
// blown-up one maps.
TEST(BinarySerializer, SharedReferencesCannotBlowUpTheMapping) {
  // Makes 4000 different texts of 1000 characters each: 996 times the letter and a number from
  // 1000 to 4999, which has four digits throughout. With another letter for each array, the nine
  // arrays below share no text and their stream really carries about 36 MB.
  auto names = [](char c) {
    std::vector<std::optional<ChangeList::SharedText>> v;
    for (int i = 0; i < 4000; ++i) v.push_back(std::string(996, c) + std::to_string(1000 + i));
    return Texts(std::move(v));
  };
  const CL large("a", "b", FileCollection(names('a'), names('b'), names('c')),
                 FileCollection(names('d'), names('e'), names('f')), FileCollection(names('g'), names('h'), names('i')));
  auto bytes = BinarySerializer::ConvertToBytes(large);
  ASSERT_TRUE(bytes);
  auto back = BinarySerializer::ConvertFromBytes<CL>(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, large);

  const std::string text(1000, 'x');
  const CL shared("a", "b", Texts(std::vector<std::optional<ChangeList::SharedText>>(1000, text)), std::nullopt,
                  std::nullopt, std::nullopt);
  auto sharedBytes = BinarySerializer::ConvertToBytes(shared);
  ASSERT_TRUE(sharedBytes);
  // One copy of the text takes 1000 bytes and the other 999 entries are references of 5 bytes
  // each, together 5995. The limit leaves about 1000 bytes for the header, the class descriptions
  // and the rest.
  EXPECT_LT(sharedBytes->size(), 7000u);
  auto sharedBack = BinarySerializer::ConvertFromBytes<CL>(*sharedBytes);
  ASSERT_TRUE(sharedBack);
  EXPECT_EQ(*sharedBack, shared);
  const auto& folders = *sharedBack->Create->Folders;
  EXPECT_EQ(&folders.front()->str(), &folders.back()->str()) << "one copy of the text";

  const Texts many(std::vector<std::optional<ChangeList::SharedText>>(4000, text));
  // The same record with the collection and its array each written once.
  ChangeList::Nrbf::WriteGraph g;
  const size_t root = ChangeList::NrbfRecord<CL>::ToGraph(CL("a", "b", FileCollection(many, {}, {}), {}, {}), g);
  // The members are numbered in the order PathFrom, PathTo, Create, Delete, Modify, so value 2 of
  // the root leads to the Create collection and its value 0 to the Folders array.
  const size_t collection = g.nodes[root].values[2].node;
  const auto array = g.nodes[collection].values[0];
  // Points Folders, Files and Extensions at the one array, and the next line points Delete and
  // Modify at the Create collection. The graph still has one collection and one array, but a
  // mapping that builds each use anew makes 3 x 3 = 9 arrays, or 36000 entries.
  for (auto& v : g.nodes[collection].values) v = array;
  for (size_t i = 3; i < 5; ++i) g.nodes[root].values[i] = g.nodes[root].values[2];
  const auto hostile = ChangeList::Nrbf::Write(g);
  EXPECT_LT(hostile.size(), 30000u);
  // The large record above has just as many entries and maps, because its stream is long enough to
  // back them. Here the same count would come from less than 30 KB, so the mapping has to give up.
  EXPECT_FALSE(BinarySerializer::ConvertFromBytes<CL>(hostile));
}

// Counts and lengths that claim gigabytes give no record in a process that
// may map only 64 MiB more: each is checked against the bytes left.
TEST(BinarySerializer, HostileHeadersFitASmallAddressSpace) {
  SORVA_SKIP_WITHOUT_ADDRESS_LIMIT();
  auto base = [] {
    StreamBuilder s;
    s.Header(1).Library(2).ManifestClass(1, 2).I32(1).B(10).I32(2).B(10).I32(3);
    return s;
  };
  StreamBuilder text, members;
  // Opens string 50 as _hashIn with a five-byte length: four groups of seven set bits and a last
  // group of 7 make 2^31-1. S cannot write this, as it has a single length byte. No text follows.
  text.Header(1).Library(2).ManifestClass(1, 2).I32(1).B(6).I32(50).B(0xFF).B(0xFF).B(0xFF).B(0xFF).B(0x07);
  // Claims 2^31-1 members and ends before the first name, so a list sized from the count would be
  // far larger than the limit.
  members.Header(1).Library(2).B(5).I32(1).S("SorvaHybrid.HybridManifest").I32(0x7FFFFFFF);
  const Bytes cases[] = {
      base().B(9).I32(3).B(10).ArrayHead(3, 0x7FFFFFFF, 2).B(14).I32(0x7FFFFFFF).Done(),  // null run
      base().B(9).I32(3).B(10).ArrayHead(3, 0x7FFFFFFF, 2).B(10).Done(),                  // array length
      text.Done(),                                                                         // 2 GiB text
      members.Done(),                                                                      // member count
  };
  for (const auto& c : cases) {
    auto outcome = Testkit::RunUnderAddressLimit(64u << 20, [&] {
      return !BinarySerializer::ConvertFromBytes<HybridManifest>(c) && !BinarySerializer::ConvertFromBytes<CL>(c);
    });
    EXPECT_TRUE(outcome.Passed()) << outcome.Describe();
  }
}

TEST(BinarySerializer, FilesAndStreams) {
  TempDir dir;
  HybridManifest m(1, H1, 2, H2, 3, Items{I(0, 1)}, Items{});
  EXPECT_EQ(BinarySerializer::SaveToBinary(m, dir / "m"), 0);
  EXPECT_EQ(BinarySerializer::LoadFromBinary<HybridManifest>(dir / "m"), m);
  // Opening for writing creates a missing file but not a missing folder, so this fails at the open
  // and must be reported as -1.
  EXPECT_EQ(BinarySerializer::SaveToBinary(m, dir / "no-such-folder/m"), -1);
  EXPECT_FALSE(BinarySerializer::LoadFromBinary<HybridManifest>(dir / "missing"));

  // A stream read from the middle of a memory stream leaves the position
  // just past its end.
  Bytes one = *BinarySerializer::ConvertToBytes(m);
  // The two bytes in front make the start position differ from zero. The reader must return to
  // start plus the bytes used; going to the used count alone would land two bytes early, and the
  // word read below would not be "tail".
  std::string buf = "xx" + std::string(one.begin(), one.end()) + "tail";
  std::istringstream ms(buf);
  ms.seekg(2);
  EXPECT_EQ(BinarySerializer::ConvertFromStream<HybridManifest>(ms), m);
  std::string rest;
  ms >> rest;
  EXPECT_EQ(rest, "tail");
}

TEST(FileCollection, DescAndAddFiles) {
  FileCollection c(Texts({{"a"}, {"b"}}), std::nullopt);
  EXPECT_EQ(c.Desc(), "Folders:\n\ta\n\tb\nFiles:\n\t\nExtensions:\n\t");
  // Adding a missing or an empty list must leave Files missing instead of turning it into an empty
  // array, because the two are different values in a written stream.
  c.AddFiles(std::nullopt);
  c.AddFiles(Texts(std::vector<std::optional<ChangeList::SharedText>>{}));
  EXPECT_FALSE(c.Files);
  // A text already present is skipped, whether it repeats within one call (x) or comes from an
  // earlier one (y). New texts go to the end, which gives x, y, z.
  c.AddFiles(Texts({{"x"}, {"y"}, {"x"}}));
  c.AddFiles(Texts({{"y"}, {"z"}}));
  EXPECT_EQ(c.Files, Texts({{"x"}, {"y"}, {"z"}}));
  EXPECT_EQ(c.Desc(), "Folders:\n\ta\n\tb\nFiles:\n\tx\n\ty\n\tz\nExtensions:\n\t");
}

TEST(ChangeList, DescNamesMissingCollections) {
  // Built from four lists, the change list gets all its collections even when every list is
  // missing, so nothing prints as [NULL]. The constructor that takes collections, used next, can
  // leave Delete out altogether.
  CL full("p", "q", std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(full.Desc().find("[NULL]"), std::string::npos);
  CL partial("p", "q", FileCollection(std::nullopt, Texts({{"f"}})), std::nullopt, FileCollection(std::nullopt, std::nullopt));
  EXPECT_EQ(partial.Desc(),
            "Create Folders:\n\t\nFiles:\n\tf\nExtensions:\n\t\nDelete [NULL]\nModify Folders:\n\t\nFiles:\n\t\nExtensions:\n\t");
}

// Mono's formatter reads back what our writer wrote.
TEST(BinarySerializer, MonoReadsOurStreams) {
  if (!HaveTool("mcs") || !HaveTool("mono")) GTEST_SKIP() << "mono-mcs/mono-runtime not installed";
  TempDir dir;
  std::string src = std::string(SORVA_HOTUPDATE_TESTDATA) + "/";
  // The names after -out become the assembly names, which the streams carry in their library
  // records. They have to stay as they are for the formatter to find the classes again.
  ASSERT_EQ(RunTool("cd " + dir.path() + " && mcs -target:library -out:ZaduzoRide.dll " + src + "NrbfPeerChangeList.cs" +
                    " && mcs -out:SorvaHybrid.exe -r:ZaduzoRide.dll " + src + "NrbfPeer.cs >/dev/null"),
            0);
  std::vector<std::string> expected;
  std::string files;
  int n = 0;
  for (const auto& g : Goldens()) {
    std::string path = dir / ("ours" + std::to_string(n++));
    Bytes ours = g.manifest ? *BinarySerializer::ConvertToBytes(*g.manifest) : *BinarySerializer::ConvertToBytes(*g.changeList);
    WriteFile(path, ours);
    expected.push_back(g.manifest ? Dump(*g.manifest) : Dump(*g.changeList));
    files += " " + path;
  }
  std::string out;
  // One shell loop reads the files in the order they were written and the peer prints one line for
  // each. Line i of the output therefore belongs to expected[i], and the files must be added in
  // step with that list.
  ASSERT_EQ(RunTool("cd " + dir.path() + " && for f in" + files + "; do mono SorvaHybrid.exe read $f; done", &out), 0);
  std::istringstream lines(out);
  for (const auto& e : expected) {
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, e);
  }
}

// Random change lists over a few short texts (many repeats, members met
// again in arrays, nulls, empty and missing arrays): Mono's formatter writes
// the same bytes as ours.
TEST(BinarySerializer, WritesRandomChangeListsAsMonoDoes) {
  if (!HaveTool("mcs") || !HaveTool("mono")) GTEST_SKIP() << "mono-mcs/mono-runtime not installed";
  TempDir dir;
  const std::string src = std::string(SORVA_HOTUPDATE_TESTDATA) + "/";
  ASSERT_EQ(RunTool("cd " + dir.path() + " && mcs -target:library -out:ZaduzoRide.dll " + src + "NrbfPeerChangeList.cs" +
                    " && mcs -out:SorvaHybrid.exe -r:ZaduzoRide.dll " + src + "NrbfPeer.cs >/dev/null"),
            0);
  // The seed is fixed and the generator's sequence is laid down by the C++ standard, so every run
  // makes the same lists and a reported index can be looked at again. The plain remainders below
  // keep it so, where the library's distributions may differ between implementations.
  std::mt19937 rng(2027);
  const char* texts[] = {"a", "b", "c", "x", "yy"};
  auto text = [&]() -> std::optional<std::string> {
    if (rng() % 6 == 0) return std::nullopt;
    return texts[rng() % 5];
  };
  // About one array in five is missing. The others have 0 to 6 entries, so empty arrays turn up as
  // well, and five short texts over up to six places make repeats frequent.
  auto entries = [&]() -> Texts {
    if (rng() % 5 == 0) return std::nullopt;
    std::vector<std::optional<ChangeList::SharedText>> v;
    for (size_t n = rng() % 7; n > 0; --n)
      if (auto t = text()) v.emplace_back(*t);
      else v.emplace_back();
    return v;
  };
  auto field = [](const std::optional<std::string>& t) { return t ? *t : std::string("~"); };
  // Encodes an array for the peer's input: "-" when missing, nothing when empty, otherwise the
  // entries joined by "|" with "~" for a null. The entries a, null, b become a|~|b. None of the
  // five texts is empty or contains these marks, so the peer can tell the cases apart.
  auto arrayField = [&](const Texts& t) {
    if (!t) return std::string("-");
    std::string s;
    for (size_t i = 0; i < t->size(); ++i) s += (i ? "|" : "") + ((*t)[i] ? (*t)[i]->str() : std::string("~"));
    return s;
  };
  std::vector<CL> lists;
  std::string desc;
  for (int i = 0; i < 120; ++i) {
    // The draws stand in separate declarators, which run from left to right. Made as arguments of
    // one call they could be evaluated in another order, and the lists would then depend on the
    // compiler.
    auto pf = text(), pt = text();
    Texts a = entries(), b = entries(), c = entries(), d = entries();
    // One line per change list with six fields between tabs. The peer writes its streams as 0.bin,
    // 1.bin and so on, so the line order must stay that of lists.
    desc += field(pf) + "\t" + field(pt) + "\t" + arrayField(a) + "\t" + arrayField(b) + "\t" + arrayField(c) + "\t" +
            arrayField(d) + "\n";
    lists.emplace_back(pf, pt, a, b, c, d);
  }
  WriteFile(dir / "lists.txt", Bytes(desc.begin(), desc.end()));
  ASSERT_EQ(RunTool("cd " + dir.path() + " && mkdir lists && mono SorvaHybrid.exe lists lists.txt lists"), 0);
  int differ = 0;
  for (size_t i = 0; i < lists.size(); ++i) {
    const Bytes mono = ReadFile(dir / ("lists/" + std::to_string(i) + ".bin"));
    ASSERT_FALSE(mono.empty()) << i;
    const auto ours = BinarySerializer::ConvertToBytes(lists[i]);
    ASSERT_TRUE(ours);
    if (*ours != mono) {
      ADD_FAILURE() << "change list " << i << " (" << Dump(lists[i]) << ") differs from Mono's stream";
      // ADD_FAILURE lets the loop go on, so several differing lists are shown in one run. Five are
      // enough to see a pattern without flooding the output.
      if (++differ == 5) break;
    }
  }
}

}  // namespace
