#pragma once
// The attribution set-up component: when it wakes it configures and starts
// the attribution SDK with the build's developer key and app id, installs
// the consent procedures and applies the stored consent; when it is
// destroyed it stops the SDK. Non-organic conversion data go to the hook
// registry's conversion slots.
#include <string>

#include "platform/engine/Object.h"
#include "platform/sdk/AppsFlyer.h"

namespace SorvaHot {

class AppsFlyerObjectScript : public Platform::MonoBehaviour, public Platform::IAppsFlyerConversionData {
 public:
  SORVA_COMPONENT(AppsFlyerObjectScript)

  void onConversionDataSuccess(const std::string& conversionData) override;
  void onConversionDataFail(const std::string& error) override;
  void onAppOpenAttribution(const std::string& attributionData) override;
  void onAppOpenAttributionFailure(const std::string& error) override;

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace SorvaHot
