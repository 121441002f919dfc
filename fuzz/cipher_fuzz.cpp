// Decryption of the stored data files (local "_cld", downloads, patches):
// [split byte][stored bytes]. The streamed decryption, fed in two pieces,
// must agree with the one-shot transformation.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "hotupdate/DataCipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const SorvaHybrid::DataCipherKeys keys =
      *SorvaHybrid::DataCipherKeys::FromBase64("c29ydmEtZnV6ei1rZXktMzItYnl0ZXMtbG9uZy4uLi4=", "c29ydmEtZnV6ei1pdi0xNg==");
  size_t split = data[0];
  std::span<const uint8_t> stored(data + 1, size - 1);
  if (split > stored.size()) split = stored.size();
  auto whole = SorvaHybrid::DataCipher::Transform(false, stored, keys);

  SorvaHybrid::DataCipher cipher(false, keys);
  std::vector<uint8_t> out;
  bool ok = cipher.Valid() && cipher.Update(stored.first(split), out) && cipher.Update(stored.subspan(split), out) &&
            cipher.Final(out);
  if (ok != whole.success || (ok && out != whole.result)) std::abort();
  return 0;
}
