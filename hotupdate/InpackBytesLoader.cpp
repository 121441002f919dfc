/*
 * Vets a bundle name, then has a loader supply the packaged file and a decode coroutine write it
 * to the local path. Each failure branch logs and skips the callback, so a caller hears of success
 * only.
 */
#include "hotupdate/InpackBytesLoader.h"

#include "base/Logger.h"
#include "base/ResPathDefine.h"
#include "hotupdate/BytesLoader.h"
#include "hotupdate/DecodeCoroutine.h"

namespace SorvaHot {

bool InpackBytesLoader::IsSafeBundleName(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  if (name.front() == '/' || name.front() == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  size_t start = 0;
  // The <= lets a trailing separator produce one last empty segment: for "a/" start reaches 2,
  // equal to the size, so the segment is empty and the name is refused.
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view segment = name.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

Platform::Routine InpackBytesLoader::RunInpack(std::string bundleName, Callback<std::string> onSuccess) {
  if (!IsSafeBundleName(bundleName)) {
    Logger::LogError([&] { return "Failed to run inpack: " + bundleName; });
    co_return;
  }
  const std::string localPath = ResPathDefine::BundleToLocalFile(bundleName);
  const std::string inpackUrl = ResPathDefine::BundleToInpackUrl(bundleName);
  BytesLoader loader(inpackUrl);
  if (!loader.outFile()) {
    Logger::LogError([&] { return "Failed to load from: " + inpackUrl; });
  } else {
    std::shared_ptr<Platform::CustomYieldInstruction> decode = DecodeCoroutine::Create(*loader.outFile(), localPath);
    co_await decode;
    if (static_cast<DecodeCoroutine&>(*decode).Success()) {
      if (onSuccess) onSuccess(bundleName);
    } else {
      Logger::LogError([&] { return "Failed to run inpack: " + bundleName; });
    }
  }
  // Runs on both branches, and only once the decode has finished with the loader's output file.
  loader.Dispose();
}

}  // namespace SorvaHot
