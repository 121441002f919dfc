#pragma once
// The build configuration record: the built-in JSON resource "RuntimeData",
// whose keys are the field names below (underscores included). It is loaded
// on the first read and kept; a missing key takes the field's default, an
// unknown key is ignored, a value of the wrong type takes the default with one
// console warning, and a text that is not a JSON object is no record at all.
// The values of a real build (ids, keys, SSO URLs) come from a settings file
// outside the source; tests install their own record.
//
// Every property reads through Instance(). Without a record a read answers
// the field's default and writes a console error (once until a record loads);
// the next read tries the load again. Safe from any thread; nothing writes a
// field at run time.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SorvaBuild {

// Property name, stored field name; all texts, default "".
#define SORVA_RUNTIMEDATA_TEXTS(X)                                                                              \
  X(Version, _version) X(Channel, _channel) X(CustomResSubFolder, _customResSubFolder) X(FBAppID, _fbAppID)     \
  X(AppleID, _appleID) X(AfDevKey, _afDevKey) X(TrackingIOAppKey, _trackingIOAppKey)                           \
  X(TrackingIOChannleID, _trackingIOChannelID) X(TeaagentID, _teaagentID) X(TeaagentChannel, _teaagentChannel) \
  X(AIHelperAppKey, _aiHelperAppKey) X(AIHelperDomain, _aiHelperDomain) X(AIHelperAppID, _aiHelperAppID)       \
  X(GoogleApplicationID, _googleApplicationID) X(GoogleWebclientID, _googleWebclientID)                        \
  X(OneStoreKey, _oneStoreKey) X(VKAppId, _vkAppId) X(TurboAppId, _turboAppId) X(TurboAppName, _turboAppName)  \
  X(BaiduActionAppId, _baiduActionAppId) X(BaiduActionAppKey, _baiduActionAppKey)                              \
  X(TencentGDTAppId, _tencentGDTAppId) X(TencentGDTAppKey, _tencentGDTAppKey)                                  \
  X(VNIdCardUploadAppId, _vnIdCardUploadAppId) X(VNIdCardUploadAppName, _vnIdCardUploadAppName)                \
  X(PlatformID, _platformID) X(ChannelID, _channelID) X(BuildUsageID, _buildUsageID)                           \
  X(ShareSDKAppId, _shareSDKAppId) X(ShareSDKAppSecret, _shareSDKAppSecret)                                    \
  X(DeeplinkUrlScheme, _deeplinkUrlScheme) X(AppleUrlSigninClientId, _appleUrlSigninClientId)                  \
  X(PCTrackerUrl, _pcTrackerUrl) X(HybridID, _hybridID) X(MSAPem, _msaPem)

class RuntimeData {
 public:
  // The loaded record; empty when the resource is missing or unreadable (the
  // next call tries again).
  static std::shared_ptr<const RuntimeData> Instance();
  // A record from JSON text, by the rules above; empty when it is not one.
  static std::shared_ptr<const RuntimeData> Parse(std::string_view json);
  // Drops the loaded record, as the engine does when it destroys the asset;
  // the next read loads it again.
  static void Unload();

#define SORVA_RUNTIMEDATA_DECLARE(Property, field) static std::string Property();
  SORVA_RUNTIMEDATA_TEXTS(SORVA_RUNTIMEDATA_DECLARE)
#undef SORVA_RUNTIMEDATA_DECLARE
  static bool ReleaseBranch();
  static std::int32_t WiFiDownloadLimit();
  static std::int32_t CellDownloadLimit();
  static std::vector<std::string> ServerSSOUrls();
  static bool SupportArab();

  // The engine version's first three dot-separated numbers, dots removed, as
  // a CustomExpression text (2021.3.16f1 -> the code of 2021316). Computed
  // once and cached; nullopt (not cached) when the version text has no such
  // numbers or they do not fit 64 bits.
  static std::optional<std::string> RuntimeEngineVersion();
  // CustomResSubFolder + "_" + RuntimeEngineVersion; nullopt with the latter.
  static std::optional<std::string> LocalCustomResSubFolder();

 private:
#define SORVA_RUNTIMEDATA_FIELD(Property, field) std::string field;
  SORVA_RUNTIMEDATA_TEXTS(SORVA_RUNTIMEDATA_FIELD)
#undef SORVA_RUNTIMEDATA_FIELD
  bool _releaseBranch = false;
  std::int32_t _wiFiDownloadLimit = 20480;
  std::int32_t _cellDownloadLimit = 15360;
  std::vector<std::string> _serverSSOUrls;
  bool _supportArab = false;
};

}  // namespace SorvaBuild
