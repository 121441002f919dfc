#pragma once
// Device facts split out of the game's main module: the second device-id
// reader (same "dvid.bin" file and "DeviceId" preference as the identity
// store, so whichever creates the id first fixes it for the other, with its
// own cache and the folder captured by Init), the country from the Android
// layer, and the HarmonyOS account fields. Main thread only.
#include <string>

#include "bridge/Outcome.h"

namespace SorvaHot {

class BaseDefine_Split {
 public:
  BaseDefine_Split() = delete;

  static constexpr const char* DeviceId = "DeviceId";
  static constexpr const char* deviceFile = "dvid.bin";

  // Captures the persistent data folder; runs before the first GetDeviceId.
  static void Init();
  // As HybridDuplicate::GetDeviceId, printing "Read DID <text>" after
  // reading the file and "Create DID <guid>" after making a new id.
  static Outcome<std::string> GetDeviceId();
  static void SaveDeviceId();
  static bool SaveToFile(const std::string& filePath, const std::string& content);
  static std::string LoadFromFile(const std::string& filePath);

  // The Android layer's country text; "US" when the call fails.
  static std::string GetCountry();
  static bool IOSOver14() { return false; }

  static std::string HarmonyGamePlayerId() { return _harmonyGamePlayerId; }
  static void SetHarmonyGamePlayerId(std::string v) { _harmonyGamePlayerId = std::move(v); }
  static bool HarmonyNeedBind() { return _harmonyNeedBind; }
  static void SetHarmonyNeedBind(bool v) { _harmonyNeedBind = v; }
  static std::string HarmonyUnionID() { return _harmonyUnionID; }
  static void SetHarmonyUnionID(std::string v) { _harmonyUnionID = std::move(v); }

 private:
  static inline std::string _harmonyGamePlayerId;
  static inline bool _harmonyNeedBind = false;
  static inline std::string _harmonyUnionID;
};

}  // namespace SorvaHot
