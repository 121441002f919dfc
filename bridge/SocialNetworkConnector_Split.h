#pragma once
// Game Center sign-in entry points, inert on this platform: they answer at
// once with empty results.
#include <cstdint>
#include <string>

#include "base/Callbacks.h"

namespace SorvaHot {

class SocialNetworkConnector_Split {
 public:
  struct GameCenterVerificationSignature {
    std::string PublicKeyUrl;
    std::string Signature;
    std::string Salt;
    std::uint64_t Timestamp = 0;
    std::string Error;
    std::string PlayerId;
    std::string TeamPlayerId;
    std::string GamePlayerId;
    std::string ToJson() const;
  };

  SocialNetworkConnector_Split() = delete;
  // Calls the callback with "" when one is given.
  static void LoginGameCenter(Callback<std::string> resultCallback);
  // Answers "" and the JSON of an empty verification record.
  static void LoginGameCenterWithVerificationSignature(Callback2<std::string, std::string> resultCallback, bool useFetchApi);
  static bool IsLoggin() { return false; }
  static const std::string& EMPTY_DATA();
};

}  // namespace SorvaHot
