#pragma once
// Names of the hot-update files in the application package, and a test
// whether a file is held open elsewhere.
#include <cstdint>
#include <string>
#include <string_view>

namespace SorvaHybrid {

class HybridDefines {
 public:
  static constexpr std::string_view DATA_NAME = "__svxh";      // the package's data blob
  static constexpr std::string_view MANIFEST_NAME = "__svxm";  // the package's manifest
  static constexpr std::string_view INITIAL_BUNDLE_NAME = "hybrid_initial";

  // False when no file is there. Otherwise opens it for reading with no
  // sharing allowed: true when that fails (another descriptor, in any
  // process, holds the file open, or it cannot be read), false when it
  // succeeds. Never fails.
  static bool IsFileOccupied(const std::string& filePath);
};

}  // namespace SorvaHybrid

namespace ABEncrypt {

// Settings of content-bundle encryption, which is off in this build.
class Defines {
 public:
  static constexpr std::int32_t HEAD_LENGTH = 34;
  // Byte offset at which content bundles are read from their files.
  static inline std::uint64_t Offset = 0;
  static constexpr bool Enabled() { return false; }
};

}  // namespace ABEncrypt
