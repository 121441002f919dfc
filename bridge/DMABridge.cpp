/*
 * Stores the two consent answers as preferences and routes a consent decision by region. For
 * attribution the route ends in one of two procedures that AFInit puts into a static holder; for
 * analytics it ends in console lines.
 */
#include "bridge/DMABridge.h"

#include "base/Format.h"
#include "platform/engine/Console.h"
#include "platform/engine/PlayerPrefs.h"

namespace SorvaHot {
namespace {

struct Procedures {
  std::function<void(bool, bool)> gdpr;
  std::function<void()> nonGdpr;
};
Procedures& P() {
  static Procedures p;
  return p;
}

// An unset key and a stored 0 both read false, so callers cannot tell an unanswered question from
// a refusal.
bool ReadFlag(const char* key) { return Platform::PlayerPrefs::GetInt(key, -1) > 0; }
void WriteFlag(const char* key, bool value) {
  Platform::PlayerPrefs::SetInt(key, value ? 1 : 0);
  Platform::PlayerPrefs::Save();
}

}  // namespace

bool DMABridge::IsGdprUser() { return ReadFlag(GUSR_FLAG); }
void DMABridge::SetIsGdprUser(bool value) { WriteFlag(GUSR_FLAG, value); }
bool DMABridge::Accepted() { return ReadFlag(GDPR_FLAG); }
void DMABridge::SetAccepted(bool value) { WriteFlag(GDPR_FLAG, value); }

void DMABridge::AFInit(std::function<void(bool, bool)> afSetConsentGdpr, std::function<void()> afSetConsentNonGdpr) {
  // An empty function uninstalls a procedure; routing then just prints.
  P().gdpr = std::move(afSetConsentGdpr);
  P().nonGdpr = std::move(afSetConsentNonGdpr);
}

void DMABridge::AFSetConsent(bool isGdprUser, bool accept) {
  Platform::Console::Log(Format("AFSetConsent({0}, {1})", isGdprUser, accept));
  // One answer covers both purposes: (true, false) becomes AFSetGDPR(false, false). Outside the
  // region, accept is printed but not passed on.
  if (isGdprUser) AFSetGDPR(accept, accept);
  else AFSetNonGDPR();
}

void DMABridge::AFSetGDPR(bool dataUsage, bool personalization) {
  Platform::Console::Log(Format("AFSetGDPR({0}, {1})", dataUsage, personalization));
  // Consent may be routed before AFInit has run, and calling an empty std::function throws.
  if (P().gdpr) P().gdpr(dataUsage, personalization);
}

void DMABridge::AFSetNonGDPR() {
  Platform::Console::Log("AFSetNonGDPR");
  if (P().nonGdpr) P().nonGdpr();
}

void DMABridge::FASetConsent(bool isGdprUser, bool accept) {
  Platform::Console::Log(Format("FASetConsent({0}, {1})", isGdprUser, accept));
  if (isGdprUser) FASetGDPR(accept, accept, accept, accept);
  else FASetNonGDPR();
}

void DMABridge::FASetGDPR(bool analyticsStorage, bool adStorage, bool adUserData, bool adPersonalization) {
  Platform::Console::Log(Format("FASetGDPR({0}, {1}, {2}, {3})", analyticsStorage, adStorage, adUserData, adPersonalization));
}

void DMABridge::FASetNonGDPR() { Platform::Console::Log("FASetNonGDPR"); }

}  // namespace SorvaHot
