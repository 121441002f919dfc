#pragma once
// The most that each web read of the start-up accepts. A reply or a list of
// a few lines needs far less; a larger body fails that read (and is retried
// like any failed read) instead of filling memory. The patch and the blob are
// held to the sizes that the patch list and the manifest give them.
#include <algorithm>
#include <cstdint>

namespace SorvaHybrid {

inline constexpr uint64_t kMaxSsoReplyBytes = 1u << 20;
inline constexpr uint64_t kMaxManifestBytes = 4u << 20;
inline constexpr uint64_t kMaxPatchListBytes = 4u << 20;

// The limit for a body whose size is known beforehand; never 0 (no limit).
inline uint64_t ExpectedBodyLimit(int64_t length) { return static_cast<uint64_t>(std::max<int64_t>(length, 1)); }

}  // namespace SorvaHybrid
