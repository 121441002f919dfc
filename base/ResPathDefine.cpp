/*
 * Works out where resources live and builds paths and URLs from that. InitPaths derives the local
 * and package folders and stores them once the local one exists. The builders go through Current,
 * which tries InitPaths and falls back to computed paths when it fails. The two stored paths are
 * shared by all threads under g_mutex.
 */
#include "base/ResPathDefine.h"

#include <mutex>

#include "base/Format.h"
#include "base/RuntimeData.h"
#include "platform/engine/Application.h"
#include "platform/engine/Console.h"
#include "platform/engine/FileUtil.h"

namespace SorvaHot {
namespace {

using Platform::Application;
using Platform::RuntimePlatform;
using SorvaBuild::RuntimeData;

// Guards both paths, which are set together, so a test of the first one answers for both.
std::mutex g_mutex;
std::optional<std::string> g_localResPath;
std::optional<std::string> g_inpackBundlePath;

// The application's data folder. The platform layer offers no such path, so
// it is taken as the folder that holds the package folder, as in the
// desktop player's layout (<data>/StreamingAssets).
std::string DataFolder() {
  const std::string package = Application::streamingAssetsPath();
  const size_t slash = package.find_last_of('/');
  // "/a/Data/StreamingAssets" gives "/a/Data". With no slash, or only a leading one, the result is
  // empty.
  return slash == std::string::npos || slash == 0 ? std::string() : package.substr(0, slash);
}

// Each branch ends in "/", so callers append the subfolder directly.
std::string BaseFolder() {
  switch (Application::platform()) {
    case RuntimePlatform::LinuxEditor:
    case RuntimePlatform::OSXPlayer:
    case RuntimePlatform::WindowsPlayer:
      return DataFolder() + "/../res/";
    case RuntimePlatform::IPhonePlayer:
    case RuntimePlatform::Android:
      return Application::persistentDataPath() + "/";
    default:
      return DataFolder() + "/";
  }
}

// The fixed paths, or the ones InitPaths would fix, when it cannot yet.
struct Paths {
  std::string local;
  std::string inpack;
};
Paths Current() {
  // Must run before the lock is taken: InitPaths locks the same mutex, and std::mutex cannot be
  // locked twice by one thread.
  ResPathDefine::InitPaths();
  std::lock_guard lock(g_mutex);
  if (g_localResPath) return {*g_localResPath, *g_inpackBundlePath};
  // This result is not stored, so a later call can still fix the paths.
  return {BaseFolder() + RuntimeData::LocalCustomResSubFolder().value_or(std::string()) + "/",
          Application::streamingAssetsPath() + "/"};
}

}  // namespace

std::optional<std::string> ResPathDefine::LocalResPath() {
  std::lock_guard lock(g_mutex);
  return g_localResPath;
}

std::optional<std::string> ResPathDefine::InpackBundlePath() {
  std::lock_guard lock(g_mutex);
  return g_inpackBundlePath;
}

bool ResPathDefine::InitPaths(std::string* error) {
  std::lock_guard lock(g_mutex);
  // The first success is final; later changes to the application's folders do not move the stored
  // paths.
  if (g_localResPath) return true;
  auto sub = RuntimeData::LocalCustomResSubFolder();
  if (!sub) {
    if (error) *error = Format("no engine version folder code in \"{0}\"", Application::unityVersion());
    return false;
  }
  const std::string local = BaseFolder() + *sub + "/";
  // Comes before both assignments, so a failure leaves them empty and the next call tries again.
  if (!Platform::FileUtil::MakeDirs(local)) {
    if (error) *error = Format("could not create the folder {0}", local);
    return false;
  }
  g_localResPath = local;
  g_inpackBundlePath = Application::streamingAssetsPath() + "/";
  return true;
}

std::string ResPathDefine::BundleToInpackUrl(std::string_view bundleName) {
  // "ui" becomes "<package>/ui.svxbundle", whereas BundleToLocalFile adds no extension.
  return Current().inpack + std::string(bundleName) + std::string(InpackBundleExtension);
}

std::string ResPathDefine::BundleToLocalFile(std::string_view bundleName) {
  return Current().local + std::string(bundleName);
}

std::string ResPathDefine::ManifestPath() { return Current().local + std::string(ManifestName); }

std::string ResPathDefine::InpackManifestPath() {
  return Current().inpack + std::string(InpackManifestName) + std::string(InpackBundleExtension);
}

std::string ResPathDefine::PathToUrl(std::string_view path) {
  if (Application::platform() == RuntimePlatform::Android) return std::string(path);
  return "file://" + std::string(path);
}

}  // namespace SorvaHot
