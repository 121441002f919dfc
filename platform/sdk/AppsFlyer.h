#pragma once
// Stand-in for the attribution SDK: settings, start with developer key and
// app id and a receiver of conversion events, consent, start, stop, the
// attribution id and the SDK's own log. The receiver is a scene component
// implementing IAppsFlyerConversionData; it is held by handle, so events for
// a destroyed receiver are dropped. Tests deliver events with Deliver*.
#include <optional>
#include <string>

#include "platform/engine/Object.h"
#include "platform/sdk/SdkRecorder.h"

namespace Platform {

class IAppsFlyerConversionData {
 public:
  virtual ~IAppsFlyerConversionData() = default;
  virtual void onConversionDataSuccess(const std::string& conversionData) = 0;
  virtual void onConversionDataFail(const std::string& error) = 0;
  virtual void onAppOpenAttribution(const std::string& attributionData) = 0;
  virtual void onAppOpenAttributionFailure(const std::string& error) = 0;
};

struct AppsFlyerConsent {
  bool isUserSubjectToGDPR = false;
  bool hasConsentForDataUsage = false;
  bool hasConsentForAdsPersonalization = false;
  static AppsFlyerConsent ForGDPRUser(bool dataUsage, bool adsPersonalization) { return {true, dataUsage, adsPersonalization}; }
  static AppsFlyerConsent ForNonGDPRUser() { return {}; }
  bool operator==(const AppsFlyerConsent&) const = default;
};

class AppsFlyer {
 public:
  static SdkStatus setIsDebug(bool debug);
  static SdkStatus setCollectAndroidID(bool collect);
  static SdkStatus setCollectIMEI(bool collect);
  static SdkStatus setCollectOaid(bool collect);
  static SdkStatus setMinTimeBetweenSessions(int seconds);
  static SdkStatus setHost(const std::string& hostName);
  static SdkStatus initSDK(const std::string& devKey, const std::string& appId, const Component* receiver);
  static SdkStatus setConsentData(const AppsFlyerConsent& consent);
  static SdkStatus startSDK();
  static SdkStatus stopSDK(bool isSDKStopped);
  static std::string getAttributionId();
  static void AFLog(const std::string& methodName, const std::string& args);

  // Tests.
  static SdkRecorder& Recorder();
  static void Reset();
  static bool Started();
  static std::optional<AppsFlyerConsent> Consent();
  static void SetAttributionId(std::string id);
  // Events to the receiver; false when there is none (unset or destroyed).
  static bool DeliverConversionDataSuccess(const std::string& json);
  static bool DeliverConversionDataFail(const std::string& error);
  static bool DeliverAppOpenAttribution(const std::string& data);
  static bool DeliverAppOpenAttributionFailure(const std::string& error);
};

}  // namespace Platform
