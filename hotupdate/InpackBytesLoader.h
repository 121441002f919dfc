#pragma once
// Extraction of a bundle shipped in the application package into the
// persistent resource folder: the package reader writes it to a temporary
// file, the decode step moves it into place, the callback hears the name.
#include <string>
#include <string_view>

#include "base/Callbacks.h"
#include "platform/engine/Routine.h"

namespace SorvaHot {

class InpackBytesLoader {
 public:
  // Bundle names come from downloaded game code and become parts of file
  // paths; a name may not leave the bundle folder. False for an empty name,
  // an absolute path ("/x", "\x", "C:x"), any "." or ".." segment, an empty
  // segment, or a NUL character.
  static bool IsSafeBundleName(std::string_view bundleName);

  // Copies the packaged bundle <bundleName> to its local file and calls
  // onSuccess(bundleName) when the copy is in place. A name that is not a
  // safe bundle name is refused before any path is built.
  static Platform::Routine RunInpack(std::string bundleName, Callback<std::string> onSuccess);
};

}  // namespace SorvaHot
