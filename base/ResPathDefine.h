#pragma once
// Where resources live and what they are called. InitPaths fixes the local
// resource folder (<base>/<LocalCustomResSubFolder>/) and the package folder
// (<streamed assets>/) for the rest of the process, but only once the local
// folder exists: a failed creation is tried again by the next call. The path
// builders join names exactly as passed and call InitPaths first while the
// paths are not fixed.
#include <optional>
#include <string>
#include <string_view>

namespace SorvaHot {

class ResPathDefine {
 public:
  static constexpr std::string_view ImagePrefix = "I:";
  static constexpr std::string_view PatchPrefix = "P:";
  static constexpr std::string_view HotRes = "Assets/HotRes/";
  static constexpr std::string_view SimpleManifestName = "manifest2";
  static constexpr std::string_view ManifestName = "manifest_";
  static constexpr std::string_view ManifestMD5Name = "manifest_md5";
  static constexpr std::string_view InpackManifestName = "manifest_in";
  static constexpr std::string_view ManifestPrefix = "M:";
  static constexpr std::string_view ModifyManifestName = "manifest_m";
  static constexpr std::string_view GameRoot = "Game";
  static constexpr std::string_view EmojiAtlas = "EmojiAtlas.png";
  static constexpr std::string_view ShaderBundlePrefix = "S:";
  static constexpr std::string_view ForceUpdatePrefix = "U:";
  static constexpr std::string_view InpackBundleExtension = ".svxbundle";

  // Missing until InitPaths has fixed them. LocalResPath ends in "/".
  static std::optional<std::string> LocalResPath();
  static std::optional<std::string> InpackBundlePath();

  // True once the paths are fixed; false with *error when the local folder
  // could not be made (or the engine version gives no folder code).
  static bool InitPaths(std::string* error = nullptr);

  static std::string BundleToInpackUrl(std::string_view bundleName);
  static std::string BundleToLocalFile(std::string_view bundleName);
  static std::string ManifestPath();
  static std::string InpackManifestPath();
  // The path itself on Android, "file://" + path elsewhere.
  static std::string PathToUrl(std::string_view path);
};

}  // namespace SorvaHot
