#include "startup/HybridManifestCheck.h"

#include <gtest/gtest.h>

#include "hotupdate/HybridDataCryptor.h"
#include "startup/HybridStartTestSupport.h"

namespace StartupTest {
namespace {

// The plain length from the last block equals what was encrypted, for one
// block, several, and lengths on and around the block size; a damaged last
// block or a length that is not whole blocks gives none.
TEST(PlainLengthOf, MatchesTheEncryptedLength) {
  SorvaHybrid::HybridDataCryptor::SetKeys(TestKeys());
  for (size_t n = 0; n <= 50; ++n) {
    Bytes plain(n);
    for (size_t i = 0; i < n; ++i) plain[i] = static_cast<uint8_t>(i * 37 + 11);
    Bytes stored = SorvaHybrid::DataCipher::Transform(true, plain, TestKeys()).result;
    EXPECT_EQ(SorvaHybrid::PlainLengthOf(stored), n) << n;
    Bytes cut(stored.begin(), stored.end() - 1);
    EXPECT_EQ(SorvaHybrid::PlainLengthOf(cut), std::nullopt) << n;
    // The last block's padding, damaged through the block before it (or
    // through the block itself, when it is the only one).
    Bytes damaged = stored;
    damaged[stored.size() - (stored.size() > 16 ? 17 : 1)] ^= 0xFF;
    EXPECT_NE(SorvaHybrid::PlainLengthOf(damaged), n) << n;
  }
  EXPECT_EQ(SorvaHybrid::PlainLengthOf({}), std::nullopt);
}

}  // namespace
}  // namespace StartupTest
