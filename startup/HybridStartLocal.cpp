// The local data check: before any download the local manifest must name
// the MD5 of the local blob; where it does not, the package copy replaces
// the local copy, manifest first. Also the safe read of one local file.
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/MD5Helper.h"
#include "base/RuntimeData.h"
#include "hotupdate/BinarySerializer.h"
#include "hotupdate/HybridDataCryptor.h"
#include "hotupdate/HybridDataMover.h"
#include "platform/engine/Console.h"
#include "platform/engine/FileUtil.h"
#include "platform/engine/ThreadPool.h"
#include "startup/HybridStart.h"

namespace SorvaHybrid {

using SorvaBuild::RuntimeData;

namespace {

constexpr const char* kNoManifest = "LocalManifest is null";
constexpr const char* kNoDataFile = "dataFile??";

bool IsFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// The manifest in decrypted bytes, when it names a stored blob.
std::optional<HybridManifest> ManifestWithHashOut(const DataBuffer& bytes) {
  if (!bytes || bytes->empty()) return std::nullopt;
  auto manifest = ChangeList::BinarySerializer::ConvertFromBytes<HybridManifest>(*bytes);
  if (!manifest || !manifest->HashOut() || manifest->HashOut()->empty()) return std::nullopt;
  return manifest;
}

// Removes what a killed writer or mover left beside the data files: the
// writers' temporaries that no writer holds, and the movers' verified
// copies ("@temp@") that were never moved into place. No writer or mover
// of this launch has begun yet, and once the local copy is up to date no
// write would come to clear them. The folder is looked at here; files are
// removed on a pool thread, since a stale blob is tens of MiB.
Platform::Routine RemoveLeftovers(std::vector<std::string> files) {
  std::vector<std::string> found;
  for (const auto& file : files) {
    for (const std::string& name : {file, file + "@temp@"})
      for (auto& t : Platform::FileUtil::TemporariesBeside(name)) found.push_back(std::move(t));
    if (IsFile(file + "@temp@")) found.push_back(file + "@temp@");
  }
  if (found.empty()) co_return;
  auto removed = Platform::ThreadPool::Run([found = std::move(found)] {
    for (const auto& f : found) Platform::FileUtil::RemoveIfUnlocked(f);
  });
  co_await removed;
}

// The MD5 text of a file or the marker; hashed on a pool thread, since the
// blob is tens of MiB and a frame must not wait for it.
Platform::Routine HashOrMarker(std::string path, std::shared_ptr<std::string> out) {
  co_await HashFile(path, out);
  if (out->empty()) *out = kNoDataFile;
}

}  // namespace

std::string HybridStart::GetMD5Safe(const std::string& path, const std::string& defaultResult) {
  if (!IsFile(path)) return defaultResult;
  try {
    return SorvaHot::MD5Helper::File2MD5(path).value_or(defaultResult);
  } catch (...) {
    return defaultResult;
  }
}

Platform::Routine HybridStart::LoadSafeFile(std::string pathToFile, std::optional<std::string> dataHashIn,
                                            std::optional<std::string> dataHashOut,
                                            std::function<bool(const DataBuffer&)> onSuccess) {
  if (!IsFile(pathToFile)) co_return;

  DataBuffer fileBytes;
  co_await WaitUntilSuccess<HybridLocalDataReader>::Run(
      [&](int r, int t) {
        return std::make_shared<HybridLocalDataReader>(pathToFile, dataHashOut.value_or(""), r, static_cast<float>(t),
                                                       true);
      },
      [&](HybridLocalDataReader& reader) {
        if (!reader.Data() || reader.Data()->empty()) return false;
        fileBytes = reader.TakeData();
        return true;
      },
      Chooser("[HT-014] read part1 failed"), -1, -1, 0, 0, -1);

  co_await WaitUntilSuccess<HybridDataCryptor>::Run(
      [&](int r, int t) {
        return std::make_shared<HybridDataCryptor>(false, fileBytes, dataHashIn.value_or(""), r, static_cast<float>(t),
                                                   true);
      },
      [&](HybridDataCryptor& cryptor) { return onSuccess(cryptor.Result()); }, Chooser("[HT-015] check part1 failed"),
      -1, -1, 0, 0, -1);
}

Platform::Routine HybridStart::PrepareLocalData() {
  SetLocalManifest(std::nullopt);
  SetProgress(0.10f);
  std::vector<std::string> dataFiles{*_LOCAL_MANIFEST_PATH, *_LOCAL_DATA_PATH};
  co_await RemoveLeftovers(std::move(dataFiles));
  auto manifestCheck = [this](const DataBuffer& bytes) {
    auto manifest = ManifestWithHashOut(bytes);
    if (!manifest) return false;
    SetLocalManifest(std::move(manifest));
    return true;
  };

  // A local manifest that cannot be read, decrypted or accepted (a torn
  // write, a damaged file) counts as missing: the package copy replaces it,
  // instead of a failure box that no retry could ever clear.
  {
    const std::string path = *_LOCAL_MANIFEST_PATH;
    DataBuffer stored;
    if (IsFile(path)) {
      HybridLocalDataReader reader(path, "", 3, 30, true);
      co_await reader.Operation();
      if (reader.Success()) stored = reader.TakeData();
    }
    if (stored && !stored->empty()) {
      HybridDataCryptor cryptor(false, stored, "", 3, 30, true);
      co_await cryptor.Operation();
      if (!cryptor.Success() || !manifestCheck(cryptor.Result()))
        Platform::Console::Warning("Local manifest is damaged; the package copy replaces it");
    }
  }

  auto expected = [this] { return _localManifest ? *_localManifest->HashOut() : std::string(kNoManifest); };
  auto actual = std::make_shared<std::string>();
  co_await HashOrMarker(*_LOCAL_DATA_PATH, actual);
  SetProgress(0.15f);

  const std::string id = RuntimeData::HybridID();
  while (expected() != *actual) {
    co_await WaitUntilSuccess<HybridDataMover>::Run(
        [&](int r, int t) {
          return std::make_shared<HybridDataMover>("__svxm", id + "_cli", "", r, static_cast<float>(t), true);
        },
        [](HybridDataMover&) {
          std::error_code ec;
          return IsFile(*_LOCAL_MANIFEST_PATH) && std::filesystem::file_size(*_LOCAL_MANIFEST_PATH, ec) > 0 && !ec;
        },
        Chooser("[HT-002] read part0 m failed"), -1, -1, 0, 0, -1);

    co_await LoadSafeFile(*_LOCAL_MANIFEST_PATH, std::nullopt, std::nullopt, manifestCheck);
    if (expected() == *actual) break;

    const std::string hash = expected();
    co_await WaitUntilSuccess<HybridDataMover>::Run(
        [&](int r, int t) {
          return std::make_shared<HybridDataMover>("__svxh", id + "_cld", hash, r, static_cast<float>(t), true);
        },
        nullptr, Chooser("[HT-003] read part0 h failed"), -1, -1, 0, 0, -1);
    co_await HashOrMarker(*_LOCAL_DATA_PATH, actual);
  }
}

}  // namespace SorvaHybrid
