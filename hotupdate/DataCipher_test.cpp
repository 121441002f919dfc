#include "hotupdate/DataCipher.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "hotupdate/HotupdateTestSupport.h"

namespace {

using SorvaHybrid::DataCipher;
using SorvaHybrid::DataCipherKeys;
using namespace SorvaHotTest;

std::string Base64(const Bytes& b) {
  std::string out(4 * ((b.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), b.data(), static_cast<int>(b.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string Hex(const Bytes& b) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (uint8_t c : b) {
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

// Test keys of this suite only, made from a seed.
struct TestKeys {
  Bytes key = Random(32, 101), iv = Random(16, 102);
  DataCipherKeys keys = *DataCipherKeys::FromBase64(Base64(key), Base64(iv));
};

TEST(DataCipherKeys, DecodesOnlyCanonicalTextsOfTheRightSize) {
  TestKeys t;
  EXPECT_EQ(Bytes(t.keys.key.begin(), t.keys.key.end()), t.key);
  EXPECT_EQ(Bytes(t.keys.iv.begin(), t.keys.iv.end()), t.iv);
  std::string key = Base64(t.key), iv = Base64(t.iv);
  ASSERT_EQ(key.size(), 44u);
  ASSERT_EQ(iv.size(), 24u);
  // The same text with the lowest bit of one character's value flipped: under
  // the padding those bits are zero in canonical base64.
  auto flipLowBit = [](std::string text, size_t at) {
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    text[at] = kAlphabet[kAlphabet.find(text[at]) ^ 1];
    return text;
  };
  struct Bad {
    std::string key, iv;
  } bad[] = {
      {key.substr(0, 43), iv},                 // short
      {key + "A", iv},                         // long
      {Base64(Random(31, 1)) + "=", iv},       // 31 bytes
      {key, Base64(Random(15, 2))},            // 15-byte vector
      {"!" + key.substr(1), iv},               // not base64
      {key, iv.substr(0, 22) + "A="},          // padding of a wrong size
      {iv, key},                               // swapped
      {flipLowBit(key, 42), iv},               // key's pad bits not zero
      {key, flipLowBit(iv, 21)},               // vector's pad bits not zero
      {key.substr(0, 3) + "=" + key.substr(4), iv},  // "=" inside the text
      {key, iv.substr(0, 7) + "=" + iv.substr(8)},
  };
  for (const auto& b : bad) EXPECT_FALSE(DataCipherKeys::FromBase64(b.key, b.iv)) << b.key << " / " << b.iv;
}

class DataCipherAgainstOpenssl : public ::testing::TestWithParam<size_t> {};

// Stored forms equal those of `openssl enc`; decrypting gives the plain bytes
// back; feeding the cipher in uneven pieces changes nothing.
TEST_P(DataCipherAgainstOpenssl, StoredFormIsOpensslsAndRoundTrips) {
  TestKeys t;
  Bytes plain = Random(GetParam(), static_cast<uint32_t>(GetParam()));
  auto enc = DataCipher::Transform(true, plain, t.keys);
  ASSERT_TRUE(enc.success) << enc.error;
  EXPECT_EQ(enc.result.size(), DataCipher::StoredLength(plain.size()));
  EXPECT_EQ(enc.result.size() % 16, 0u);
  EXPECT_GT(enc.result.size(), plain.size());

  if (HaveTool("openssl")) {
    TempDir dir;
    WriteFile(dir / "plain", plain);
    ASSERT_EQ(RunTool("openssl enc -aes-256-cbc -K " + Hex(t.key) + " -iv " + Hex(t.iv) + " -in " + dir / "plain" +
                      " -out " + dir / "stored"),
              0);
    EXPECT_TRUE(ReadFile(dir / "stored") == enc.result);
  }

  auto dec = DataCipher::Transform(false, enc.result, t.keys);
  ASSERT_TRUE(dec.success) << dec.error;
  EXPECT_TRUE(dec.result == plain);

  for (bool encrypt : {true, false}) {
    const Bytes& in = encrypt ? plain : enc.result;
    DataCipher c(encrypt, t.keys);
    Bytes out;
    size_t pos = 0, step = 1;
    while (pos < in.size()) {
      size_t n = std::min(step, in.size() - pos);
      ASSERT_TRUE(c.Update(std::span(in).subspan(pos, n), out));
      pos += n;
      step = step * 3 + 7;
    }
    ASSERT_TRUE(c.Final(out));
    EXPECT_TRUE(out == (encrypt ? enc.result : plain));
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, DataCipherAgainstOpenssl,
                         ::testing::Values(0, 1, 15, 16, 31, 32, 1000, (1u << 20) + 5));

// Whole buffers of tens of MiB go through one Update: in the room that
// OutputCapacity gives, the output never moves (a regrowth would copy it and
// double its memory for a moment), whatever the length's last block holds.
TEST(DataCipher, OutputCapacityHoldsTheWholeOutput) {
  TestKeys t;
  for (size_t n : {size_t{1}, size_t{(1u << 20) + 4}, size_t{(1u << 20) + 16}, size_t{300000 + 15}}) {
    const Bytes plain = Random(n, static_cast<uint32_t>(n));
    const Bytes stored = DataCipher::Transform(true, plain, t.keys).result;
    for (bool encrypt : {true, false}) {
      const Bytes& in = encrypt ? plain : stored;
      DataCipher c(encrypt, t.keys);
      Bytes out;
      out.reserve(DataCipher::OutputCapacity(in.size()));
      const uint8_t* at = out.data();
      ASSERT_TRUE(c.Update(in, out));
      ASSERT_TRUE(c.Final(out));
      EXPECT_EQ(out.data(), at) << n << (encrypt ? " encrypting" : " decrypting");
      EXPECT_TRUE(out == (encrypt ? stored : plain)) << n;
    }
  }
}

// Writing in place into room sized once by the caller, or grown as the cipher
// goes: the same bytes as the appending form, nothing written past what was
// made (the room's other bytes keep what they held), a reserved room never
// moves, and too little room is refused before the cipher runs.
TEST(DataCipher, WritesInPlaceIntoTheCallersRoom) {
  TestKeys t;
  for (size_t n : {size_t{1}, size_t{16}, size_t{(1u << 20) + 5}, size_t{(9u << 20) + 3}}) {
    const Bytes plain = Random(n, static_cast<uint32_t>(n) + 7);
    const Bytes stored = DataCipher::Transform(true, plain, t.keys).result;
    for (bool encrypt : {true, false}) {
      const Bytes& in = encrypt ? plain : stored;
      const Bytes& want = encrypt ? stored : plain;
      const Bytes room = Random(DataCipher::OutputCapacity(in.size()), 9);
      Bytes out = room;
      DataCipher c(encrypt, t.keys);
      size_t made = 0, last = 0;
      ASSERT_TRUE(c.UpdateInto(in, out, made)) << c.ErrorMessage();
      ASSERT_TRUE(c.FinalInto(std::span(out).subspan(made), last)) << c.ErrorMessage();
      EXPECT_EQ(made + last, want.size());
      EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin())) << n;
      EXPECT_TRUE(std::equal(out.begin() + static_cast<long>(want.size()), out.end(),
                             room.begin() + static_cast<long>(want.size())))
          << n << (encrypt ? " encrypting" : " decrypting") << ": bytes past the output were written";

      // Growing the room as it goes, inside the capacity reserved for it.
      Bytes grown;
      grown.reserve(DataCipher::OutputCapacity(in.size()));
      const uint8_t* at = grown.data();
      DataCipher g(encrypt, t.keys);
      size_t total = 0;
      ASSERT_TRUE(g.UpdateGrowing(in, grown, total)) << g.ErrorMessage();
      ASSERT_TRUE(g.FinalGrowing(grown, total)) << g.ErrorMessage();
      EXPECT_EQ(grown.data(), at) << n;
      ASSERT_EQ(total, want.size());
      EXPECT_TRUE(std::equal(want.begin(), want.end(), grown.begin())) << n;

      DataCipher small(encrypt, t.keys);
      Bytes tooSmall(DataCipher::OutputCapacity(in.size()) - 1);
      EXPECT_FALSE(small.UpdateInto(in, tooSmall, made));
      EXPECT_EQ(made, 0u);
      Bytes block(15);
      EXPECT_FALSE(small.FinalInto(block, made));
    }
  }
}

TEST(DataCipher, SamePlainBytesGiveSameStoredBytes) {
  TestKeys t;
  Bytes plain = Random(32, 5);
  auto a = DataCipher::Transform(true, plain, t.keys);
  auto b = DataCipher::Transform(true, plain, t.keys);
  EXPECT_EQ(a.result.size(), 48u);
  EXPECT_EQ(a.result, b.result);
  EXPECT_EQ(DataCipher::Transform(true, Random(31, 5), t.keys).result.size(), 32u);
}

TEST(DataCipher, DamagedOrForeignStoredBytesFailDecryption) {
  TestKeys t;
  Bytes plain = Random(4096 + 5, 6);
  Bytes stored = DataCipher::Transform(true, plain, t.keys).result;
  TestKeys other;
  other.key = Random(32, 201);
  other.keys = *DataCipherKeys::FromBase64(Base64(other.key), Base64(t.iv));
  Bytes cut16(stored.begin(), stored.end() - 16), cut5(stored.begin(), stored.end() - 5);
  struct Case {
    const char* name;
    Bytes data;
    const DataCipherKeys* keys;
  } cases[] = {
      {"wrong key", stored, &other.keys},
      {"truncated by a block", cut16, &t.keys},
      {"not a multiple of 16", cut5, &t.keys},
      {"empty", {}, &t.keys},
  };
  for (const auto& c : cases) {
    auto r = DataCipher::Transform(false, c.data, *c.keys);
    EXPECT_FALSE(r.success) << c.name;
    EXPECT_TRUE(r.result.empty()) << c.name;
    EXPECT_EQ(r.error.rfind("Faile: ", 0), 0u) << c.name << ": " << r.error;
    if (HaveTool("openssl")) {  // the reference refuses them too
      TempDir dir;
      WriteFile(dir / "stored", c.data);
      const Bytes& key = c.keys == &t.keys ? t.key : other.key;
      EXPECT_NE(RunTool("openssl enc -d -aes-256-cbc -K " + Hex(key) + " -iv " + Hex(t.iv) + " -in " + dir / "stored" +
                        " -out " + dir / "plain 2>/dev/null"),
                0)
          << c.name;
    }
  }
}

// What one way of decrypting made of a stored text: the outcome of each
// step, the error and every byte written.
struct Decrypted {
  bool updated = false, finished = false;
  std::string error;
  Bytes out;
  bool operator==(const Decrypted&) const = default;
};

// One context fed a first block and then the rest: never side by side.
Decrypted OneContext(const Bytes& in, const DataCipherKeys& keys) {
  Decrypted d;
  DataCipher c(false, keys);
  d.out.resize(DataCipher::OutputCapacity(in.size()));
  const size_t first = std::min<size_t>(16, in.size());
  size_t a = 0, b = 0, last = 0;
  d.updated = c.UpdateInto(std::span(in).first(first), d.out, a) &&
              c.UpdateInto(std::span(in).subspan(first), std::span(d.out).subspan(a), b);
  if (d.updated) d.finished = c.FinalInto(std::span(d.out).subspan(a + b), last);
  d.error = c.ErrorMessage();
  d.out.resize(a + b + last);
  return d;
}

// The whole text in one Update into a room sized once.
Decrypted AtOnce(const Bytes& in, const DataCipherKeys& keys) {
  Decrypted d;
  DataCipher c(false, keys);
  d.out.resize(DataCipher::OutputCapacity(in.size()));
  size_t made = 0, last = 0;
  d.updated = c.UpdateInto(in, d.out, made);
  if (d.updated) d.finished = c.FinalInto(std::span(d.out).subspan(made), last);
  d.error = c.ErrorMessage();
  d.out.resize(made + last);
  return d;
}

// The whole text in one Update into a room grown as the cipher goes.
Decrypted Growing(const Bytes& in, const DataCipherKeys& keys) {
  Decrypted d;
  DataCipher c(false, keys);
  d.out.reserve(DataCipher::OutputCapacity(in.size()));
  size_t made = 0;
  d.updated = c.UpdateGrowing(in, d.out, made);
  if (d.updated) d.finished = c.FinalGrowing(d.out, made);
  d.error = c.ErrorMessage();
  d.out.resize(made);
  return d;
}

// Stored texts of `n` bytes (a multiple of 16).
Bytes StoredOfLength(size_t n, const DataCipherKeys& keys) {
  Bytes stored = DataCipher::Transform(true, Random(n - 7, static_cast<uint32_t>(n)), keys).result;
  EXPECT_EQ(stored.size(), n);
  return stored;
}

// A large decryption in one Update runs side by side; its output, its
// outcome and its texts are one context's, at lengths around the size where
// that starts, the segment and part boundaries and odd block counts, and
// they are openssl's.
TEST(DataCipher, DecryptionSideBySideIsOneContexts) {
  TestKeys t;
  const size_t from = DataCipher::kSideBySideFrom;
  const size_t segments = DataCipher::SideBySideThreads();
  const size_t part = segments * (4u << 20);  // the growing form's parts
  const size_t lengths[] = {from - 16,
                            from,
                            from + 16,
                            from + 16 * segments - 16,
                            from + 16 * 7,
                            3 * from + 16 * 13,
                            2 * part - 16,
                            2 * part,
                            2 * part + 16 * 5,
                            3 * part + 16 * 11};
  for (size_t n : lengths) {
    const Bytes stored = StoredOfLength(n, t.keys);
    const Decrypted want = OneContext(stored, t.keys);
    ASSERT_TRUE(want.updated && want.finished) << n << ": " << want.error;
    EXPECT_TRUE(AtOnce(stored, t.keys) == want) << n;
    EXPECT_TRUE(Growing(stored, t.keys) == want) << n;
    const auto whole = DataCipher::Transform(false, stored, t.keys);
    EXPECT_TRUE(whole.success && whole.result == want.out) << n << ": " << whole.error;
  }
  if (HaveTool("openssl")) {
    TempDir dir;
    for (size_t n : {from + 16 * 7, 2 * part + 16 * 5}) {
      const Bytes stored = StoredOfLength(n, t.keys);
      WriteFile(dir / "stored", stored);
      ASSERT_EQ(RunTool("openssl enc -d -aes-256-cbc -K " + Hex(t.key) + " -iv " + Hex(t.iv) + " -in " +
                        dir / "stored" + " -out " + dir / "plain"),
                0);
      EXPECT_TRUE(ReadFile(dir / "plain") == AtOnce(stored, t.keys).out) << n;
      EXPECT_TRUE(ReadFile(dir / "plain") == Growing(stored, t.keys).out) << n;
    }
  }
}

// Damaged or foreign large texts fail side by side as they fail in one
// context: the same step, the same text, the same bytes written before.
TEST(DataCipher, DecryptionSideBySideFailsAsOneContext) {
  TestKeys t;
  TestKeys other;
  other.key = Random(32, 201);
  other.keys = *DataCipherKeys::FromBase64(Base64(other.key), Base64(t.iv));
  const size_t n = DataCipher::kSideBySideFrom + 16 * 9;
  const Bytes stored = StoredOfLength(n, t.keys);
  Bytes badPadding = stored;
  badPadding[n - 17] ^= 0xFF;  // the last plain byte, the padding's length, becomes more than 16
  struct Case {
    const char* name;
    Bytes data;
    const DataCipherKeys* keys;
  } cases[] = {
      {"bad final padding", badPadding, &t.keys},
      {"not a multiple of 16", Bytes(stored.begin(), stored.end() - 5), &t.keys},
      {"one byte over a block", Bytes(stored.begin(), stored.end() - 15), &t.keys},
      {"wrong key", stored, &other.keys},
  };
  for (const auto& c : cases) {
    const Decrypted want = OneContext(c.data, *c.keys);
    EXPECT_FALSE(want.updated && want.finished) << c.name;
    EXPECT_TRUE(AtOnce(c.data, *c.keys) == want) << c.name;
    EXPECT_TRUE(Growing(c.data, *c.keys) == want) << c.name;
    const auto whole = DataCipher::Transform(false, c.data, *c.keys);
    EXPECT_FALSE(whole.success) << c.name;
    EXPECT_EQ(whole.error, SorvaHybrid::CryptSynchronousFailureText(want.error)) << c.name;
  }
}

// A cancelled large decryption stops in either form, and the growing one has
// not lengthened its room for the whole output first.
TEST(DataCipher, DecryptionSideBySideStopsWhenCancelled) {
  TestKeys t;
  const size_t part = DataCipher::SideBySideThreads() * (4u << 20);
  const Bytes stored = StoredOfLength(3 * part, t.keys);
  const std::atomic<bool> cancel{true};
  DataCipher a(false, t.keys);
  Bytes room(DataCipher::OutputCapacity(stored.size()));
  size_t made = 0;
  EXPECT_FALSE(a.UpdateInto(stored, room, made, &cancel));
  EXPECT_EQ(a.ErrorMessage(), "cancelled");
  DataCipher g(false, t.keys);
  Bytes grown;
  grown.reserve(DataCipher::OutputCapacity(stored.size()));
  made = 0;
  EXPECT_FALSE(g.UpdateGrowing(stored, grown, made, &cancel));
  EXPECT_EQ(g.ErrorMessage(), "cancelled");
  EXPECT_LE(grown.size(), DataCipher::OutputCapacity(part));
}

}  // namespace
