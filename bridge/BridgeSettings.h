#pragma once
// Settings of the bridge that a build supplies rather than the code: the
// identity-store key and the regional attribution host. They are read once
// from the built-in JSON resource "BridgeSettings" (keys "_identityKey" and
// "_attributionHost"); a missing resource or key reads as "". The values are
// secrets of the build and are never logged.
#include <string>

namespace SorvaHot {

class BridgeSettings {
 public:
  static std::string IdentityKey();
  static std::string AttributionHost();
  // Forgets what was read, so the next read loads the resource again (tests).
  static void Unload();
};

}  // namespace SorvaHot
