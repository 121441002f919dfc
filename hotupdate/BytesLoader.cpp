#include "hotupdate/BytesLoader.h"

#include <atomic>
#include <filesystem>
#include <stdexcept>

#include "base/Logger.h"
#include "base/ResPathDefine.h"
#include "bridge/AndroidLayer.h"

namespace SorvaHot {
namespace {
// Set on the main thread by the first loader that reached the reader, read
// afterwards; never reset.
std::atomic<bool> g_helper{false};
}  // namespace

bool BytesLoader::Initiated() { return g_helper.load(); }

bool BytesLoader::Initiate() {
  if (g_helper.load()) return true;
  auto opened = AndroidLayer::ReaderOpen();
  if (!opened) throw std::runtime_error(opened.error);
  g_helper = true;
  return true;
}

BytesLoader::BytesLoader(const std::optional<std::string>& path) {
  try {
    Initiate();
    if (!path) return;
    const std::string name = std::filesystem::path(*path).filename().string();
    // The temporary is named after the whole name inside the package folder:
    // "a/x" and "b/x" extracted side by side must not share one file.
    std::string relative = name;
    const auto inpack = ResPathDefine::InpackBundlePath();
    if (inpack && !inpack->empty() && path->size() > inpack->size() && path->compare(0, inpack->size(), *inpack) == 0)
      relative = path->substr(inpack->size());
    _outFile = ResPathDefine::BundleToLocalFile(relative) + "@@";
    if (relative != name) std::filesystem::create_directories(std::filesystem::path(*_outFile).parent_path());
    auto wrote = AndroidLayer::ReaderReadToFile(name, *_outFile);
    if (!wrote) throw std::runtime_error(wrote.error);
    if (!wrote.value) {
      Logger::LogWarning([&] { return "Failed to call ReadToFile: " + *path; });
      _outFile.reset();
    }
  } catch (const std::exception& e) {
    Logger::LogException(e);
    _outFile.reset();
  }
}

void BytesLoader::Dispose() {
  if (_disposed) return;
  _disposed = true;
  if (_outFile) {
    std::error_code ec;
    std::filesystem::remove(*_outFile, ec);
    _outFile.reset();
  }
}

}  // namespace SorvaHot
