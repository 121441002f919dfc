/*
 * Gives callers static functions with empty bodies, so they can be called without a platform
 * check; no class here can be instantiated or holds state, and the one function with a result
 * answers false.
 */
#pragma once
// Analytics, conversion-tracking and ad-attribution services that this
// platform reaches only as empty entry points.
#include <cstdint>
#include <string>

namespace SorvaHot {

class Tracker_Split {
 public:
  Tracker_Split() = delete;
  // The parameters stay unnamed because nothing reads them, which also avoids unused-parameter
  // warnings.
  static void PostAdwroksEventConversion(const std::string&, const std::string&, const std::string&, std::int32_t) {}
  static void PostAdworkdsRemarketConversion(const std::string&, const std::string&) {}
};

class SKAdNetworkHelper {
 public:
  SKAdNetworkHelper() = delete;
  static void UpdateConversionValue(int) {}
  static void RegisterAppForAdNetworkAttribution() {}
  // A fixed answer, so a caller that branches on it takes the same side on every run.
  static bool IOSOver14() { return false; }
};

class TalkingDataHelper {
 public:
  TalkingDataHelper() = delete;
  static void OnRegister(const std::string&) {}
  static void OnLogin(const std::string&) {}
  static void OnPlay(const std::string&, const std::string&, int, const std::string&, const std::string&) {}
  static void TalkingData_OnCustEvent1() {}
  static void TalkingData_OnCustEvent2() {}
  static void TalkingData_OnCustEvent3() {}
  static void TalkingData_OnCustEvent4() {}
  static void TalkingData_OnCustEvent5() {}
  static void TalkingData_OnCustEvent6() {}
  static void TalkingData_OnCustEvent7() {}
  static void TalkingData_OnCustEvent8() {}
  static void TalkingData_OnCustEvent9() {}
  static void TalkingData_OnCustEvent10() {}
};

}  // namespace SorvaHot
