#include "startup/HybridManifestCheck.h"

#include <algorithm>
#include <span>

#include "hotupdate/DataCipher.h"
#include "hotupdate/HybridDataCryptor.h"

namespace SorvaHybrid {

bool ItemsInside(const HybridManifest::Items& items, uint64_t blobSize) {
  if (!items) return true;
  for (const auto& item : *items) {
    if (!item || item->Start() < 0 || item->Length() < 0) return false;
    if (static_cast<uint64_t>(item->Start()) + static_cast<uint64_t>(item->Length()) > blobSize) return false;
  }
  return true;
}

bool LoadableWith(const HybridManifest& manifest, uint64_t plainSize) {
  return manifest.HashIn() && !manifest.HashIn()->empty() && ItemsInside(manifest.MetaItems(), plainSize) &&
         ItemsInside(manifest.DataItems(), plainSize);
}

std::optional<uint64_t> PlainLengthOf(const SorvaHot::Bytes& stored) {
  constexpr size_t kBlock = 16;
  auto keys = HybridDataCryptor::Keys();
  if (!keys || stored.empty() || stored.size() % kBlock != 0) return std::nullopt;
  // In CBC the last block decrypts under the block before it (or the
  // vector, for a single block); its padding tells the plain length.
  if (stored.size() >= 2 * kBlock)
    std::copy(stored.end() - 2 * kBlock, stored.end() - kBlock, keys->iv.begin());
  auto last = DataCipher::Transform(false, std::span<const uint8_t>(stored).last(kBlock), *keys);
  if (!last.success) return std::nullopt;
  return stored.size() - kBlock + last.result.size();
}

}  // namespace SorvaHybrid
