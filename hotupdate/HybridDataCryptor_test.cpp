/*
 * Drives the cryptor and the patcher through the fixture's player and compares their bytes with
 * openssl, bsdiff and the untouched originals. The exact error texts matter because they tell two
 * kinds of failure apart: a final one carries its own message, while a failed attempt is repeated
 * until the text reports the retry count. The cipher keys are process-wide state, so a test that
 * changes them has to put them back before it goes on. Comparisons that need an absent tool are
 * left out.
 */
#include "hotupdate/HybridDataCryptor.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>

#include "base/MD5Helper.h"
#include "hotupdate/HotupdateTestSupport.h"
#include "hotupdate/HybridDataBSDiffPatcher.h"
#include "hotupdate/OperatorTestSupport.h"
#include "platform/engine/Player.h"
#include "platform/engine/ThreadPool.h"
#include "platform/engine/World.h"

using namespace SorvaHybrid;
using namespace SorvaHotTest;

namespace {
// Test key and vector (never the build's): 32 and 16 deterministic bytes.
const std::string kKeyHex = "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F";
const std::string kIvHex = "F0E1D2C3B4A5968778695A4B3C2D1E0F";

// Reads two hex digits for each byte, so i = 10 takes characters 20 and 21, "0A", and gives 10.
// The same strings go to the openssl command, which keeps both sides on one key.
DataCipherKeys TestKeys() {
  DataCipherKeys k;
  for (size_t i = 0; i < 32; ++i) k.key[i] = static_cast<uint8_t>(std::stoi(kKeyHex.substr(2 * i, 2), nullptr, 16));
  for (size_t i = 0; i < 16; ++i) k.iv[i] = static_cast<uint8_t>(std::stoi(kIvHex.substr(2 * i, 2), nullptr, 16));
  return k;
}
// Copies the bytes, so an operator never shares storage with the test's own vectors.
DataBuffer Buf(const Bytes& b) { return std::make_shared<Bytes>(b); }
std::string Md5(const Bytes& b) { return SorvaHot::MD5Helper::Bytes2MD5(b); }

// Sets the keys before each test, so none depends on what an earlier one left behind and the
// built-in resource is not consulted.
struct OpTest : SorvaHybridTest::OperatorFixture {
  void SetUp() override { HybridDataCryptor::SetKeys(TestKeys()); }
};
}  // namespace

TEST_F(OpTest, CryptorStoredFormEqualsOpensslAndRoundTrips) {
  TempDir dir;
  // The sizes sit around the 16-byte block: 15 bytes are stored as 16, but 16 become 32, since a
  // full block gains a whole block of padding. The last size is above the 1 MiB threshold, so its
  // checked decryption is hashed alongside the cipher, while the smaller ones are hashed
  // afterwards.
  for (size_t n : {size_t{1}, size_t{15}, size_t{16}, size_t{31}, size_t{32}, size_t{100000}, size_t{(9u << 20) + 3}}) {
    const Bytes plain = Random(n, static_cast<uint32_t>(n));
    HybridDataCryptor enc(true, Buf(plain), "", 3, 30, true);
    Run(enc);
    ASSERT_TRUE(enc.Success()) << n;
    EXPECT_EQ(enc.Result()->size(), DataCipher::StoredLength(n)) << n;
    if (HaveTool("openssl")) {
      WriteFile(dir / "plain", plain);
      ASSERT_EQ(RunTool("openssl enc -aes-256-cbc -K " + kKeyHex + " -iv " + kIvHex + " -in " + dir / "plain" +
                        " -out " + dir / "stored"),
                0);
      EXPECT_EQ(*enc.Result(), ReadFile(dir / "stored")) << n;
    }
    HybridDataCryptor dec(false, enc.Result(), Md5(plain), 3, 30, true);
    Run(dec);
    ASSERT_TRUE(dec.Success()) << n;
    EXPECT_EQ(*dec.Result(), plain);
    // Unchecked, a large decryption has the cipher run side by side.
    HybridDataCryptor unchecked(false, enc.Result(), "", 3, 30, true);
    Run(unchecked);
    ASSERT_TRUE(unchecked.Success()) << n;
    EXPECT_EQ(*unchecked.Result(), plain);
  }
}

// Large results to be checked are hashed alongside the cipher; the outcome
// and the texts are those of a hash taken afterwards, in both directions,
// and a damaged input still fails in the task, not on the hash.
TEST_F(OpTest, CryptorChecksLargeResultsHashedAlongTheWay) {
  // Above the 1 MiB threshold and off a block boundary: the plain bytes go to the cipher as three
  // pieces of 1 MiB and one of 5 bytes. When encrypting, those 5 bytes come out only with the
  // final block, which the main thread must still add to the hash.
  const Bytes plain = Random((3u << 20) + 5, 3);
  const Bytes stored = DataCipher::Transform(true, plain, TestKeys()).result;
  const std::string wrong = "0123456789ABCDEF0123456789ABCDEF";
  for (bool encrypt : {true, false}) {
    const Bytes& in = encrypt ? plain : stored;
    const Bytes& out = encrypt ? stored : plain;
    HybridDataCryptor ok(encrypt, Buf(in), Md5(out), 3, 30, true);
    Run(ok);
    ASSERT_TRUE(ok.Success()) << encrypt;
    EXPECT_TRUE(*ok.Result() == out) << encrypt;
    HybridDataCryptor mismatch(encrypt, Buf(in), wrong, 3, 30, true);
    Run(mismatch);
    EXPECT_EQ(mismatch.Error().value_or(""), "Crypt result hash not match target=" + wrong + " result=" + Md5(out));
  }
  // Ciphertext is a multiple of 16 bytes long, so cutting 5 leaves a partial block that the final
  // step rejects. The retry text with the count 2 shows that no hash was compared.
  Bytes truncated(stored.begin(), stored.end() - 5);
  HybridDataCryptor damaged(false, Buf(truncated), Md5(plain), 2, 30, true);
  Run(damaged);
  EXPECT_EQ(damaged.Error().value_or(""), "Operation failed, max retry reached :2");
}

TEST_F(OpTest, CryptorFailureTexts) {
  // 40 bytes are stored as 48; the truncated copy below has 43, two whole blocks and 11 bytes
  // over.
  const Bytes plain = Random(40, 7);
  HybridDataCryptor enc(true, Buf(plain), "", 3, 30, true);
  Run(enc);
  const Bytes stored = *enc.Result();

  // Truncated to a non-multiple of 16, or made under another key: the task
  // fails, the attempts run out, no hash text.
  Bytes truncated(stored.begin(), stored.end() - 5);
  HybridDataCryptor bad(false, Buf(truncated), "", 3, 30, true);
  Run(bad);
  EXPECT_EQ(bad.Error().value_or(""), "Operation failed, max retry reached :3");

  DataCipherKeys other = TestKeys();
  other.key[0] ^= 0xff;
  HybridDataCryptor::SetKeys(other);
  HybridDataCryptor wrongKey(false, Buf(stored), "", 2, 30, true);
  Run(wrongKey);
  EXPECT_TRUE(!wrongKey.Success());
  // Each attempt reads the current keys, so the test's own must be back before the cases below are
  // compared with `stored`.
  HybridDataCryptor::SetKeys(TestKeys());

  HybridDataCryptor mismatch(true, Buf(plain), "0123456789ABCDEF0123456789ABCDEF", 3, 30, true);
  Run(mismatch);
  EXPECT_EQ(mismatch.Error().value_or(""),
            "Crypt result hash not match target=0123456789ABCDEF0123456789ABCDEF result=" + Md5(stored));

  // The input check refuses this before any task starts, hence its own text and not the retry
  // count.
  HybridDataCryptor empty(true, Buf({}), "", 3, 30, true);
  Run(empty);
  EXPECT_EQ(empty.Error().value_or(""), "Crypt failed source is null or empty");

  HybridDataCryptor sync(false, Buf(truncated), "", 3, 30, true);
  sync.SynchronousOperation();
  // rfind from position 0 can match only at the start, so this tests the prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(sync.Error().value_or("").rfind("Faile: ", 0), 0u);
  // "ignored" could never equal an MD5 text, so success here proves that the synchronous path
  // compares no hash.
  HybridDataCryptor syncOk(true, Buf(plain), "ignored", 3, 30, true);
  syncOk.SynchronousOperation();
  EXPECT_TRUE(syncOk.Success());
  EXPECT_EQ(*syncOk.Result(), stored);
}

TEST_F(OpTest, PatcherAgainstBsdiffAndItsTexts) {
  if (!HaveTool("bsdiff")) GTEST_SKIP() << "bsdiff is not installed";
  TempDir dir;
  const Bytes oldData = CodeLike(200000, 1);
  Bytes newData = oldData;
  // Flips 21 bytes, at 0, 9973 and so on up to 199460. The insertion that follows shifts
  // everything after offset 5000 by five, so the patch has to copy from old positions that differ
  // from the new ones.
  for (size_t i = 0; i < newData.size(); i += 9973) newData[i] ^= 0x5a;
  newData.insert(newData.begin() + 5000, {1, 2, 3, 4, 5});
  WriteFile(dir / "old", oldData);
  WriteFile(dir / "new", newData);
  ASSERT_EQ(RunTool("bsdiff " + dir / "old" + " " + dir / "new" + " " + dir / "patch"), 0);
  const Bytes patch = ReadFile(dir / "patch");

  HybridDataBSDiffPatcher ok(Buf(oldData), Buf(patch), Md5(newData), 3, 30, true);
  Run(ok);
  ASSERT_TRUE(ok.Success());
  EXPECT_EQ(*ok.Result(), newData);

  std::string target = Md5(newData);
  // Changing one digit this way gives a wrong hash whatever the real one is.
  target[0] = target[0] == '0' ? '1' : '0';
  HybridDataBSDiffPatcher mismatch(Buf(oldData), Buf(patch), target, 3, 30, true);
  Run(mismatch);
  EXPECT_EQ(mismatch.Error().value_or(""), "Batch failed, hash not match result=" + Md5(newData) + " target=" + target);
  EXPECT_EQ(*mismatch.Result(), newData);  // the produced bytes are kept

  // Held to the length the result must have: the right one applies, any
  // other fails each attempt like a corrupt patch, before a hash is taken.
  const int64_t newLength = static_cast<int64_t>(newData.size());
  HybridDataBSDiffPatcher expected(Buf(oldData), Buf(patch), Md5(newData), 3, 30, true, newLength);
  Run(expected);
  ASSERT_TRUE(expected.Success());
  EXPECT_EQ(*expected.Result(), newData);
  // Flipping the lowest bit turns 200005 into 200004, so a length that is off by a single byte
  // must be refused too.
  HybridDataBSDiffPatcher otherLength(Buf(oldData), Buf(patch), Md5(newData), 3, 30, true, newLength ^ 1);
  Run(otherLength);
  EXPECT_EQ(otherLength.Error().value_or(""), "Operation failed, max retry reached :3");
  EXPECT_FALSE(otherLength.Result());

  Bytes corrupt = patch;
  // Damages the first byte of the header's BSDIFF40 signature. The empty hash leaves the patch
  // decoder as the only thing that can reject it.
  corrupt[0] ^= 0xFF;
  HybridDataBSDiffPatcher bad(Buf(oldData), Buf(corrupt), "", 3, 30, true);
  Run(bad);
  EXPECT_EQ(bad.Error().value_or(""), "Operation failed, max retry reached :3");

  // Covers both forms of a missing buffer, an empty one and a null pointer.
  HybridDataBSDiffPatcher noInput(Buf({}), Buf(patch), "", 3, 30, true), noPatch(Buf(oldData), nullptr, "", 3, 30, true);
  Run(noInput);
  Run(noPatch);
  EXPECT_EQ(noInput.Error().value_or(""), "Failed to patch, input not valid");
  EXPECT_EQ(noPatch.Error().value_or(""), "Failed to patch, patch not valid");
}

// An attempt that gives up at its deadline stops its pool task: the task's
// output (192 MiB if it ran on) is never built. The frames step the manual
// clock past the deadline at once and let the pool run on.
TEST_F(OpTest, TimedOutAttemptsStopTheirTasks) {
  const Bytes patch = ReadFile(std::string(SORVA_HOTUPDATE_TESTDATA) + "/bsdiff/zeros-192MiB.patch");
  // ReadFile gives no bytes for a file it cannot open, and the patcher would then fail on its
  // input check instead of its deadline.
  ASSERT_FALSE(patch.empty());
  // Allocated before the first memory reading, so these 128 MiB are not counted as growth.
  auto source = std::make_shared<Bytes>(128u << 20, 7);
  auto runOut = [&](HybridDataOperator& op) {
    bool done = false;
    // The operator and the flag are passed as parameters, not captured: the lambda object is a
    // temporary, and a coroutine that resumed after it was gone could not use its captures.
    host->StartCoroutine([](HybridDataOperator& o, bool& d) -> Platform::Routine {
      co_await o.Operation();
      d = true;
    }(op, done));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done && std::chrono::steady_clock::now() < limit) player.Step(0.5);
    ASSERT_TRUE(done);
    // Waits for the abandoned task to stop, so its memory peak falls before the final reading and
    // it does not overlap the next operator's work.
    Platform::ThreadPool::WaitIdle();
  };
  struct rusage before {}, after {};
  getrusage(RUSAGE_SELF, &before);
  HybridDataBSDiffPatcher patcher(Buf({1}), Buf(patch), "", 1, 1, true);
  runOut(patcher);
  HybridDataCryptor cryptor(true, source, "", 1, 1, true);
  runOut(cryptor);
  HybridDataCryptor decryptor(false, source, "", 1, 1, true);
  runOut(decryptor);
  getrusage(RUSAGE_SELF, &after);
  EXPECT_EQ(patcher.Error().value_or(""), "Operation failed, max retry reached :1");
  EXPECT_EQ(cryptor.Error().value_or(""), "Operation failed, max retry reached :1");
  EXPECT_EQ(decryptor.Error().value_or(""), "Operation failed, max retry reached :1");
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's shadow memory blurs the figure
  // ru_maxrss is a high-water mark in KiB, so a peak shows even after its memory is freed. The
  // bound of 96 MiB lies below any complete output: 192 MiB for the patch and about 128 MiB for
  // either cipher direction.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 96 * 1024) << "KiB";
#endif
}
