#pragma once
// The dialogs' one way to start the customer-support SDK: with the build's
// app key, domain and app id.
#include "base/RuntimeData.h"
#include "bridge/AIhelpService.h"

namespace SorvaHot {

inline void InitSupportSdk() {
  AIhelpService::Instance().Initialize(SorvaBuild::RuntimeData::AIHelperAppKey(), SorvaBuild::RuntimeData::AIHelperDomain(),
                                       SorvaBuild::RuntimeData::AIHelperAppID());
}

// The FAQ for the current user, every other argument empty.
inline void OpenSupportFaq(const std::string& userId) { AIhelpService::Instance().ShowFAQs("", userId, "", "", "", ""); }

}  // namespace SorvaHot
