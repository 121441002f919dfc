#pragma once
// What code loading asks of a manifest and its plain blob, so that the
// update refuses a release that code loading would refuse, before it stores
// it: a non-empty HashIn, and every listed item inside the plain blob.
#include <cstdint>
#include <optional>

#include "base/Bytes.h"
#include "hotupdate/HybridManifest.h"

namespace SorvaHybrid {

// Every listed item lies inside a plain blob of `blobSize` bytes; a missing
// array counts as empty, a missing item as outside.
bool ItemsInside(const HybridManifest::Items& items, uint64_t blobSize);
// A non-empty HashIn, and both item arrays inside a plain blob of
// `plainSize` bytes.
bool LoadableWith(const HybridManifest& manifest, uint64_t plainSize);
// The length of the plain bytes of a stored data file, found from its last
// block alone (the block before it serves as that block's vector); none when
// the length is not a whole number of blocks, or the padding does not check
// out under the data-file key.
std::optional<uint64_t> PlainLengthOf(const SorvaHot::Bytes& stored);

}  // namespace SorvaHybrid
