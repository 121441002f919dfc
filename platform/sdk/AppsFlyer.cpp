/*
 * Keeps the attribution calls and their outcome in one process-wide state, and passes test events
 * on to a scene component. SDK calls are recorded first and change the state only on success. The
 * Deliver* calls are not recorded and need just a receiver from initSDK, whether or not startSDK
 * has run.
 */
#include "platform/sdk/AppsFlyer.h"

namespace Platform {
namespace {
struct State {
  SdkRecorder recorder;
  bool started = false;
  std::optional<AppsFlyerConsent> consent;
  Handle<Component> receiver;
  std::string attributionId = "1700000000000-0000000000000000000";
};
State& S() {
  static State s;
  return s;
}
// Null when no receiver was set, when it has been destroyed, or when the component does not
// implement the interface; initSDK takes a plain Component, so that last case shows only in this
// cast.
IAppsFlyerConversionData* Receiver() { return dynamic_cast<IAppsFlyerConversionData*>(S().receiver.Get()); }
}  // namespace

SdkStatus AppsFlyer::setIsDebug(bool debug) { return S().recorder.Record("setIsDebug", {SdkRecorder::Flag(debug)}); }
SdkStatus AppsFlyer::setCollectAndroidID(bool c) { return S().recorder.Record("setCollectAndroidID", {SdkRecorder::Flag(c)}); }
SdkStatus AppsFlyer::setCollectIMEI(bool c) { return S().recorder.Record("setCollectIMEI", {SdkRecorder::Flag(c)}); }
SdkStatus AppsFlyer::setCollectOaid(bool c) { return S().recorder.Record("setCollectOaid", {SdkRecorder::Flag(c)}); }
SdkStatus AppsFlyer::setMinTimeBetweenSessions(int s) { return S().recorder.Record("setMinTimeBetweenSessions", {std::to_string(s)}); }
SdkStatus AppsFlyer::setHost(const std::string& hostName) { return S().recorder.Record("setHost", {hostName}); }

SdkStatus AppsFlyer::initSDK(const std::string& devKey, const std::string& appId, const Component* receiver) {
  auto st = S().recorder.Record("initSDK", {SdkRecorder::Secret(devKey), appId, receiver ? "receiver" : "none"});
  // A successful call with a null receiver replaces the earlier one, so later events are dropped;
  // a failed call leaves the earlier receiver in place.
  if (st) S().receiver = Handle<Component>(receiver);
  return st;
}

SdkStatus AppsFlyer::setConsentData(const AppsFlyerConsent& c) {
  auto st = S().recorder.Record("setConsentData", {SdkRecorder::Flag(c.isUserSubjectToGDPR), SdkRecorder::Flag(c.hasConsentForDataUsage),
                                                   SdkRecorder::Flag(c.hasConsentForAdsPersonalization)});
  if (st) S().consent = c;
  return st;
}

SdkStatus AppsFlyer::startSDK() {
  auto st = S().recorder.Record("startSDK");
  if (st) S().started = true;
  return st;
}

SdkStatus AppsFlyer::stopSDK(bool isSDKStopped) {
  auto st = S().recorder.Record("stopSDK", {SdkRecorder::Flag(isSDKStopped)});
  // The flag says stopped, so it is inverted: stopSDK(false) sets started even when startSDK was
  // never called.
  if (st) S().started = !isSDKStopped;
  return st;
}

std::string AppsFlyer::getAttributionId() {
  S().recorder.Record("getAttributionId");
  return S().attributionId;
}

void AppsFlyer::AFLog(const std::string& methodName, const std::string& args) { S().recorder.Record("AFLog", {methodName, args}); }

SdkRecorder& AppsFlyer::Recorder() { return S().recorder; }
// Also forgets the receiver and the consent and puts the default attribution id back; the recorder
// stays at its address.
void AppsFlyer::Reset() { S() = State{}; }
bool AppsFlyer::Started() { return S().started; }
std::optional<AppsFlyerConsent> AppsFlyer::Consent() { return S().consent; }
void AppsFlyer::SetAttributionId(std::string id) { S().attributionId = std::move(id); }

bool AppsFlyer::DeliverConversionDataSuccess(const std::string& json) {
  // Looked up anew for each event; the result tells whether there was a receiver, not how it
  // handled the event.
  auto* r = Receiver();
  if (r) r->onConversionDataSuccess(json);
  return r != nullptr;
}
bool AppsFlyer::DeliverConversionDataFail(const std::string& error) {
  auto* r = Receiver();
  if (r) r->onConversionDataFail(error);
  return r != nullptr;
}
bool AppsFlyer::DeliverAppOpenAttribution(const std::string& data) {
  auto* r = Receiver();
  if (r) r->onAppOpenAttribution(data);
  return r != nullptr;
}
bool AppsFlyer::DeliverAppOpenAttributionFailure(const std::string& error) {
  auto* r = Receiver();
  if (r) r->onAppOpenAttributionFailure(error);
  return r != nullptr;
}

}  // namespace Platform
