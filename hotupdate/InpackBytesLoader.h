#pragma once
// Extraction of a bundle shipped in the application package into the
// persistent resource folder. This part holds what needs no engine: the
// check of the bundle name that the extraction routine applies before it
// builds any path from it.
#include <string_view>

namespace SorvaHot {

class InpackBytesLoader {
 public:
  // Bundle names come from downloaded game code and become parts of file
  // paths; a name may not leave the bundle folder. False for an empty name,
  // an absolute path ("/x", "\x", "C:x"), any "." or ".." segment, an empty
  // segment, or a NUL character.
  static bool IsSafeBundleName(std::string_view bundleName);
};

}  // namespace SorvaHot
