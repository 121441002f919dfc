#pragma once
// The two consent flags (the player is in a consent-law region; the player
// has accepted) as integer preferences, and the routing of consent to the
// attribution SDK (through procedures its set-up installs) and the analytics
// SDK (lines only). Each step prints its line on the engine console, flags
// as "True"/"False". Main thread only.
#include <functional>

namespace SorvaHot {

class DMABridge {
 public:
  DMABridge() = delete;

  static constexpr const char* GUSR_FLAG = "svxgdprusr";
  static constexpr const char* GDPR_FLAG = "svxgdpracc";

  // True when the stored integer is above 0 (a missing key reads -1).
  static bool IsGdprUser();
  // Stores 1 or 0 and saves the preferences at once.
  static void SetIsGdprUser(bool value);
  static bool Accepted();
  static void SetAccepted(bool value);

  // Installs the attribution consent procedures, replacing earlier ones.
  static void AFInit(std::function<void(bool dataUsage, bool personalization)> afSetConsentGdpr,
                     std::function<void()> afSetConsentNonGdpr);
  static void AFSetConsent(bool isGdprUser, bool accept);
  static void AFSetGDPR(bool dataUsage, bool personalization);
  static void AFSetNonGDPR();
  static void FASetConsent(bool isGdprUser, bool accept);
  static void FASetGDPR(bool analyticsStorage, bool adStorage, bool adUserData, bool adPersonalization);
  static void FASetNonGDPR();
};

}  // namespace SorvaHot
