/*
 * Answers sign-in requests on the caller's thread, before the call returns, with empty results.
 * The signature variant marks its path with numbered console lines and passes on one shared JSON
 * text.
 */
#include "bridge/SocialNetworkConnector_Split.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "platform/engine/Console.h"

namespace SorvaHot {

std::string SocialNetworkConnector_Split::GameCenterVerificationSignature::ToJson() const {
  // The ordered type keeps the keys as inserted; the plain one would sort them and put Error
  // first.
  nlohmann::ordered_json j;
  j["PublicKeyUrl"] = PublicKeyUrl;
  j["Signature"] = Signature;
  j["Salt"] = Salt;
  j["Timestamp"] = Timestamp;
  j["Error"] = Error;
  j["PlayerId"] = PlayerId;
  j["TeamPlayerId"] = TeamPlayerId;
  j["GamePlayerId"] = GamePlayerId;
  return j.dump();
}

const std::string& SocialNetworkConnector_Split::EMPTY_DATA() {
  // Built on the first call and then reused, so the returned reference stays valid between calls.
  static const std::string _EMPTY_DATA = GameCenterVerificationSignature{}.ToJson();
  return _EMPTY_DATA;
}

void SocialNetworkConnector_Split::LoginGameCenter(Callback<std::string> resultCallback) {
  if (resultCallback) resultCallback("");
}

void SocialNetworkConnector_Split::LoginGameCenterWithVerificationSignature(Callback2<std::string, std::string> resultCallback, bool useFetchApi) {
  // The flag reaches this line only; the answer is the same either way.
  Platform::Console::Log(Format("LoginGameCenterWithVerificationSignature 0 useFetchApi = {0}", useFetchApi));
  if (!resultCallback) {
    Platform::Console::Log("LoginGameCenterWithVerificationSignature 1");
    return;
  }
  Platform::Console::Log("LoginGameCenterWithVerificationSignature 8");
  resultCallback("", EMPTY_DATA());
}

}  // namespace SorvaHot
