// The update: read the content-delivery manifest; when it names another
// blob, build that blob by patching the local one (when the patch list has
// a line for the local version) or by downloading it whole, then replace
// the local copy, manifest first.
#include <charconv>
#include <filesystem>

#include "base/Format.h"
#include "base/RuntimeData.h"
#include "hotupdate/BinarySerializer.h"
#include "hotupdate/HybridDataBSDiffPatcher.h"
#include "hotupdate/HybridDataCryptor.h"
#include "hotupdate/HybridDataWriter.h"
#include "startup/HybridManifestCheck.h"
#include "startup/HybridPatchList.h"
#include "startup/HybridReadLimits.h"
#include "startup/HybridStart.h"

namespace SorvaHybrid {

using SorvaBuild::RuntimeData;

namespace {

// Only an MD5 text goes into a URL path; anything else in a local file
// could point the request elsewhere.
bool IsMD5Text(const std::string& text) {
  return text.size() == 32 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

}  // namespace

Platform::Routine HybridStart::UpdateHybridData() {
  const std::string H = RuntimeData::HybridID();
  SetProgress(0.20f);

  // 1. The remote manifest: every new operator asks the next root.
  DataBuffer remoteBytes;
  co_await WaitUntilSuccess<HybridWebDataReader>::Run(
      [&](int r, int t) -> std::shared_ptr<HybridWebDataReader> {
        const int count = _remoteDataRoots ? static_cast<int>(_remoteDataRoots->size()) : 0;
        if (count == 0) return nullptr;
        _currentRemoteDataRootIndex = (_currentRemoteDataRootIndex + 1) % count;
        return std::make_shared<HybridWebDataReader>(CurrentRemoteDataRoot() + "/" + H + "/m", "", r,
                                                     static_cast<float>(t), true, kMaxManifestBytes);
      },
      [&](HybridWebDataReader& reader) {
        if (!reader.Data() || reader.Data()->empty()) return false;
        remoteBytes = reader.TakeData();
        return true;
      },
      Chooser("[HT-004] read secondary m failed", SorvaHot::Format("{0}=={1}=={2}/m", _rdrCount, _rdrDesc, H)), -1, -1,
      0, 0, -1);

  const std::string localHashOut = _localManifest ? _localManifest->HashOut().value_or("") : "";
  const int32_t localLengthOut = _localManifest ? _localManifest->LengthOut() : 0;
  std::optional<HybridManifest> remote;
  co_await WaitUntilSuccess<HybridDataCryptor>::Run(
      [&](int r, int t) {
        return std::make_shared<HybridDataCryptor>(false, remoteBytes, "", r, static_cast<float>(t), true);
      },
      [&](HybridDataCryptor& cryptor) {
        const DataBuffer& plain = cryptor.Result();
        if (!plain || plain->empty()) return false;
        auto manifest = ChangeList::BinarySerializer::ConvertFromBytes<HybridManifest>(*plain);
        if (!manifest || !manifest->HashOut() || manifest->HashOut()->empty()) return false;
        // A manifest that is to be stored must be one that code loading
        // takes (its blob's own length is checked on either road), or every
        // later launch would stop at code loading until the next release.
        if (*manifest->HashOut() != localHashOut &&
            (manifest->LengthIn() < 0 || !LoadableWith(*manifest, static_cast<uint64_t>(manifest->LengthIn()))))
          return false;
        remote = std::move(manifest);
        return true;
      },
      Chooser("[HT-005] check part2 m failed"), -1, -1, 0, 0, -1);

  if (*remote->HashOut() == localHashOut) co_return;

  // 2. The patch list.
  SetProgress(0.30f);
  const std::string root = CurrentRemoteDataRoot() + "/" + H;
  const std::string listUrl = root + "/patch/__list";
  std::string listText;
  co_await WaitUntilSuccess<HybridWebDataReader>::Run(
      [&](int r, int t) {
        return std::make_shared<HybridWebDataReader>(listUrl, "", r, static_cast<float>(t), true, kMaxPatchListBytes);
      },
      [&](HybridWebDataReader& reader) {
        if (reader.Data() && !reader.Data()->empty()) listText.assign(reader.Data()->begin(), reader.Data()->end());
        return true;
      },
      Chooser("[HT-006] read part2 p list failed", listUrl), -1, -1, 0, 0, -1);

  PatchLine patch;
  if (!listText.empty() && IsMD5Text(localHashOut)) patch = FindPatch(listText, localHashOut, localLengthOut);
  SetProgress(0.40f);
  DataBuffer newStored;

  // 3. The patch road.
  if (patch.length >= 1) {
    SetProgress(0.45f);
    const std::string patchUrl = root + "/patch/" + localHashOut;
    DataBuffer patchBytes;
    co_await WaitUntilSuccess<HybridWebDataReader>::Run(
        [&](int r, int t) {
          return std::make_shared<HybridWebDataReader>(patchUrl, patch.md5, r, static_cast<float>(t), true,
                                                       ExpectedBodyLimit(patch.length));
        },
        [&](HybridWebDataReader& reader) {
          patchBytes = reader.TakeData();
          return patchBytes && static_cast<int64_t>(patchBytes->size()) == patch.length;
        },
        Chooser("[HT-007] read part2 p failed", patchUrl), -1, -1, 0, 0, -1);

    SetProgress(0.50f);
    co_await WaitUntilSuccess<HybridDataCryptor>::Run(
        [&](int r, int t) {
          return std::make_shared<HybridDataCryptor>(false, patchBytes, "", r, static_cast<float>(t), true);
        },
        [&](HybridDataCryptor& cryptor) {
          if (!cryptor.Result() || cryptor.Result()->empty()) return false;
          patchBytes = cryptor.TakeResult();
          return true;
        },
        Chooser("[HT-008] check part2 p failed"), -1, -1, 0, 0, -1);

    SetProgress(0.55f);
    DataBuffer localPlain;
    co_await LoadSafeFile(*_LOCAL_DATA_PATH, std::nullopt, localHashOut, [&](const DataBuffer& bytes) {
      localPlain = bytes;
      return true;
    });

    DataBuffer patchedPlain;
    co_await WaitUntilSuccess<HybridDataBSDiffPatcher>::Run(
        [&](int r, int t) {
          return std::make_shared<HybridDataBSDiffPatcher>(localPlain, patchBytes, "", r, static_cast<float>(t), true,
                                                           remote->LengthIn());
        },
        [&](HybridDataBSDiffPatcher& patcher) {
          if (!patcher.Result() || static_cast<int64_t>(patcher.Result()->size()) != remote->LengthIn()) return false;
          patchedPlain = patcher.TakeResult();
          return true;
        },
        Chooser("[HT-009] apply part2 p failed"), -1, -1, 0, 0, -1);
    localPlain.reset();
    patchBytes.reset();

    SetProgress(0.60f);
    co_await WaitUntilSuccess<HybridDataCryptor>::Run(
        [&](int r, int t) {
          return std::make_shared<HybridDataCryptor>(true, patchedPlain, *remote->HashOut(), r, static_cast<float>(t),
                                                     true);
        },
        [&](HybridDataCryptor& cryptor) {
          if (!cryptor.Result() || static_cast<int64_t>(cryptor.Result()->size()) != remote->LengthOut()) return false;
          newStored = cryptor.TakeResult();
          return true;
        },
        Chooser("[HT-010] check applied h failed"), -1, -1, 0, 0, -1);
    patchedPlain.reset();
  }

  // 4. The full download, only when the list had no line for this version.
  SetProgress(0.65f);
  if (!newStored) {
    const std::string blobUrl = root + "/h";
    co_await WaitUntilSuccess<HybridWebDataReader>::Run(
        [&](int r, int t) {
          return std::make_shared<HybridWebDataReader>(blobUrl, *remote->HashOut(), r, static_cast<float>(t), true,
                                                       ExpectedBodyLimit(remote->LengthOut()));
        },
        [&](HybridWebDataReader& reader) {
          newStored = reader.TakeData();
          // The patch road checks the plain length after patching; here the
          // last block tells it, so the manifest's items lie inside the blob.
          return newStored && static_cast<int64_t>(newStored->size()) == remote->LengthOut() &&
                 PlainLengthOf(*newStored) == static_cast<uint64_t>(remote->LengthIn());
        },
        Chooser("[HT-011] read part2 h failed", blobUrl), -1, -1, 0, 0, -1);
  }

  // 5. The writes, the manifest first. Each writer puts its file in place
  // atomically (a synced temporary renamed over it), so a kill leaves each
  // file old or new; a new manifest over the old blob does not pass the
  // next local check, which reseeds both, and the update runs again.
  SetProgress(0.80f);
  auto write = [this](const std::string& target, DataBuffer data, std::string code) -> Platform::Routine {
    co_await WaitUntilSuccess<HybridDataWriter>::Run(
        [&](int r, int t) { return std::make_shared<HybridDataWriter>(target, data, r, static_cast<float>(t), true); },
        nullptr, Chooser(std::move(code)), -1, -1, 0, 0, -1);
  };
  co_await write(*_LOCAL_MANIFEST_PATH, std::move(remoteBytes), "[HT-012] save m failed");
  co_await write(*_LOCAL_DATA_PATH, std::move(newStored), "[HT-013] save h failed");
}

}  // namespace SorvaHybrid
