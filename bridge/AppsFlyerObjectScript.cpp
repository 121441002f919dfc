/*
 * Ties the attribution SDK to a component's lifetime. Awake configures the SDK, registers this
 * object as its receiver and starts it; the SDK's callbacks then arrive here, and a non-organic
 * conversion is repacked and passed to GlobalBridge. The other callbacks just log.
 */
#include "bridge/AppsFlyerObjectScript.h"

#include "base/Format.h"
#include "base/Logger.h"
#include "base/RuntimeData.h"
#include "bridge/AppsFlyerJsonData.h"
#include "bridge/BridgeSettings.h"
#include "bridge/DMABridge.h"
#include "bridge/GlobalBridge.h"

namespace SorvaHot {

using Platform::AppsFlyer;
using Platform::AppsFlyerConsent;

void AppsFlyerObjectScript::Awake() {
  AppsFlyer::setIsDebug(false);
  AppsFlyer::setCollectAndroidID(true);
  AppsFlyer::setCollectIMEI(true);
  AppsFlyer::setCollectOaid(true);
  AppsFlyer::setMinTimeBetweenSessions(2);
  AppsFlyer::setHost(BridgeSettings::AttributionHost());
  AppsFlyer::initSDK(SorvaBuild::RuntimeData::AfDevKey(), SorvaBuild::RuntimeData::AppleID(), this);
  // Must come before AFSetConsent below, which finds no procedure to call otherwise. The lambdas
  // capture nothing, so they stay valid after this component is gone.
  DMABridge::AFInit([](bool dataUsage, bool personalization) { AppsFlyer::setConsentData(AppsFlyerConsent::ForGDPRUser(dataUsage, personalization)); },
                    [] { AppsFlyer::setConsentData(AppsFlyerConsent::ForNonGDPRUser()); });
  // Runs before startSDK so that a stored acceptance is known when the SDK starts.
  if (DMABridge::Accepted()) DMABridge::AFSetConsent(DMABridge::IsGdprUser(), true);
  else Logger::Log("gdpr not accepted, leave it as unknown");
  AppsFlyer::startSDK();
}

void AppsFlyerObjectScript::OnDestroy() { AppsFlyer::stopSDK(true); }

void AppsFlyerObjectScript::onConversionDataSuccess(const std::string& conversionData) {
  AppsFlyer::AFLog("didReceiveConversionData", conversionData);
  auto data = AppsFlyerJsonData::FromJson(conversionData);
  // The match is exact: "non-organic", a missing status and unparsable text all stop here.
  if (!data || data->af_status != "Non-organic") return;
  std::string ext = data->media_source;
  // "fb_ads" with id "77" gives "fb_ads;77"; without an id, ext stays "fb_ads".
  if (!data->sorva_u_id.empty()) ext = Format("{0};{1}", data->media_source, data->sorva_u_id);
  AppsFlyerJsonData record;
  record.act = 101;
  record.err = 1;
  record.ext = ext;
  record.appsflyerId = AppsFlyer::getAttributionId();
  // The first slot gets the repacked record, the second the text as received.
  GlobalBridge::SetBaseDefine_AFConversionData(record.ToJson());
  GlobalBridge::SetBaseDefine_AFConversionData2(conversionData);
}

void AppsFlyerObjectScript::onConversionDataFail(const std::string& error) { AppsFlyer::AFLog("didReceiveConversionDataWithError", error); }
void AppsFlyerObjectScript::onAppOpenAttribution(const std::string& attributionData) { AppsFlyer::AFLog("onAppOpenAttribution", attributionData); }
void AppsFlyerObjectScript::onAppOpenAttributionFailure(const std::string& error) { AppsFlyer::AFLog("onAppOpenAttributionFailure", error); }

}  // namespace SorvaHot
