/*
 * Builds a release in memory first and writes it afterwards: inputs are joined into one plain
 * blob, encrypted and described by a manifest, then compared with each earlier release to make
 * patches. ReadReleaseFolder undoes the storing step for those earlier releases and checks them
 * against their own manifests, so a patch starts from verified bytes. Helpers return false and
 * fill an error text, which MakeRelease passes on in its outcome. Bad inputs therefore end the run
 * before an output folder is touched.
 */
#include "apps/svxpack/MakeRelease.h"

#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "apps/svxpack/Bsdiff.h"
#include "base/MD5Helper.h"
#include "hotupdate/BinarySerializer.h"
#include "hotupdate/HybridManifest.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/FileUtil.h"
#include "platform/hotruntime/HotRuntime.h"

namespace SorvaBuild {
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using SorvaHybrid::DataCipher;
using SorvaHybrid::DataCipherKeys;
using SorvaHybrid::HybridManifest;
using SorvaHybrid::HybridManifestItem;

namespace {

constexpr const char* kPackageManifest = "__svxm";
constexpr const char* kPackageBlob = "__svxh";
constexpr const char* kBundleName = "hybrid_initial.svxbundle";
constexpr const char* kPlatformFolder = "android";
constexpr const char* kPatchList = "__list";
constexpr size_t kTesterSize = 64 * 1024;

std::string Md5(const Bytes& b) { return SorvaHot::MD5Helper::Bytes2MD5(b); }

// The view points into `b` and copies nothing, so `b` must outlive it and stay unchanged while it
// is used.
std::string_view AsText(const Bytes& b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

// The whole file, or a message that tells a missing file from an unreadable one.
bool ReadInput(const std::string& what, const std::string& path, Bytes& out, std::string& error) {
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    error = "missing " + what + ": " + path;
    return false;
  }
  if (!fs::is_regular_file(path, ec)) {
    error = what + " is not a file: " + path;
    return false;
  }
  auto text = Platform::FileUtil::ReadAll(path);
  if (!text) {
    error = "cannot read " + what + ": " + path;
    return false;
  }
  out.assign(text->begin(), text->end());
  return true;
}

bool Encrypt(const Bytes& plain, const DataCipherKeys& key, Bytes& out, std::string& error) {
  auto r = DataCipher::Transform(true, plain, key);
  if (!r.success) {
    error = "encryption failed: " + r.error;
    return false;
  }
  out = std::move(r.result);
  return true;
}

bool MakeFolder(const std::string& dir, std::string& error) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  // create_directories returns false for a folder that already exists, so success is judged by
  // whether the folder is there.
  if (!fs::is_directory(dir)) {
    error = "cannot create output folder " + dir + ": " + (ec ? ec.message() : "not a folder");
    return false;
  }
  return true;
}

bool WriteOutput(const fs::path& path, std::string_view data, std::string& error) {
  std::string why;
  if (!Platform::FileUtil::WriteAtomic(path.string(), data, 0644, &why)) {
    error = "cannot write " + path.string() + ": " + why;
    return false;
  }
  return true;
}

// A folder for bsdiff's files, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    // mkdtemp replaces the six X's in place, so the string must be writable. When it fails, _path
    // stays empty, which MakePatch tests and the destructor skips.
    std::string templ = ((ec ? fs::path("/tmp") : base) / "svxpack.XXXXXX").string();
    if (::mkdtemp(templ.data())) _path = templ;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!_path.empty()) fs::remove_all(_path, ec);
  }
  const fs::path& path() const { return _path; }

 private:
  fs::path _path;
};

// The BSDIFF40 patch from one plain blob to another, as bsdiff makes it.
bool MakePatch(const Bytes& oldPlain, const Bytes& newPlain, Bytes& patch, std::string& error) {
  TempFolder tmp;
  if (tmp.path().empty()) {
    error = "cannot create a temporary folder for bsdiff";
    return false;
  }
  const fs::path oldFile = tmp.path() / "old", newFile = tmp.path() / "new", patchFile = tmp.path() / "patch";
  std::string why;
  // Mode 0600 keeps the decrypted blobs readable by the owner alone while bsdiff works on them.
  if (!Platform::FileUtil::WriteAtomic(oldFile, AsText(oldPlain), 0600, &why) ||
      !Platform::FileUtil::WriteAtomic(newFile, AsText(newPlain), 0600, &why)) {
    error = "cannot write bsdiff input: " + why;
    return false;
  }
  if (!RunBsdiff(oldFile, newFile, patchFile, &error)) return false;
  // The patch is copied into memory here, before `tmp` goes out of scope and deletes the file.
  return ReadInput("bsdiff output", patchFile, patch, error);
}

// Scene JSON files become scenes, anything else an asset named after its file.
bool MakeBundle(const std::vector<std::string>& files, std::string& bundle, std::string& error) {
  // Only a lone .svxbundle file is passed through, byte for byte, and loading it serves just as a
  // test. Among several files it gets no special treatment: "a.svxbundle" next to "b.json" is
  // packed as an asset named "a.svxbundle".
  if (files.size() == 1 && fs::path(files[0]).extension() == ".svxbundle") {
    Bytes b;
    if (!ReadInput("bundle", files[0], b, error)) return false;
    if (!Platform::AssetBundle::LoadFromMemory(std::string(AsText(b)), files[0])) {
      error = "not a bundle: " + files[0];
      return false;
    }
    bundle.assign(AsText(b));
    return true;
  }
  std::vector<Platform::AssetBundle::Entry> entries;
  std::set<std::string> names;
  for (const auto& file : files) {
    Bytes b;
    if (!ReadInput("bundle content", file, b, error)) return false;
    std::string data(AsText(b));
    // The folder is dropped and the extension kept: "art/logo.png" becomes the asset "logo.png".
    // Two files of the same name from different folders therefore collide in the name check below.
    Platform::AssetBundle::Entry e{Platform::AssetBundle::Kind::Asset, fs::path(file).filename().string(), data};
    // Each .json file must parse, even one that stays an asset. Having "objects" is what makes it
    // a scene; without that member it keeps its file name and the kind Asset.
    if (fs::path(file).extension() == ".json") {
      auto j = nlohmann::json::parse(data, nullptr, false);
      if (j.is_discarded()) {
        error = "bundle content is not JSON: " + file;
        return false;
      }
      if (j.is_object() && j.contains("objects")) {
        if (!j.contains("name") || !j["name"].is_string()) {
          error = "scene without a name: " + file;
          return false;
        }
        e = {Platform::AssetBundle::Kind::Scene, j["name"].get<std::string>(), data};
      }
    }
    // Scenes and assets share one set of names, so a scene called "menu" also collides with a file
    // called "menu".
    if (!names.insert(e.name).second) {
      error = "two bundle entries named " + e.name;
      return false;
    }
    entries.push_back(std::move(e));
  }
  bundle = Platform::AssetBundle::Serialize(entries);
  return true;
}

// What the player's code loading would refuse, said before it is published.
bool CheckContent(const std::string& what, const std::string& file, const Bytes& b, std::string& error) {
  const std::string_view bytes = AsText(b);
  // `what` is both the wording for messages and the switch between the two tests: any text other
  // than "code module" is tested as a metadata image. The labels MakeRelease passes to `append`
  // must keep to this.
  if (what == "code module") {
    const std::string why = Platform::HotRuntime::InspectModule(bytes);
    if (!why.empty()) error = "not a code module the player can load: " + file + ": " + why;
    return why.empty();
  }
  if (!Platform::HotRuntime::IsMetadataImage(bytes)) {
    error = "not a metadata image: " + file;
    return false;
  }
  return true;
}

// The name becomes a single path component of the content-delivery tree. Separators, "." and ".."
// would move the output to another folder, and an empty name would drop a level.
bool SafeFolderName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}

std::string TesterBody() {
  std::string body(kTesterSize, '\0');
  // The bytes run from 0 to 250 and start again, so the content is the same in each release. Byte
  // 250 is 250, byte 251 is 0, and the last one, at 65535, is 24.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i % 251);
  return body;
}

// Removes patches of an earlier release that the new list no longer names.
void RemoveStalePatches(const fs::path& patchDir, const std::set<std::string>& keep) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(patchDir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name == kPatchList || keep.count(name) || !entry.is_regular_file(ec)) continue;
    // Only names of exactly 32 characters from 0-9 and A-F are removed, so other files in the
    // folder stay.
    if (name.size() == 32 && name.find_first_not_of("0123456789ABCDEF") == std::string::npos)
      fs::remove(entry.path(), ec);
  }
}

}  // namespace

// Finds the layout, reads both stored files, then checks from the outside in: manifest decryption,
// stored blob, blob decryption, plain blob. `success` is set after the last check; on failure the
// result still carries the bytes read so far.
ReadRelease ReadReleaseFolder(const std::string& dir, const std::string& hybridID, const DataCipherKeys& key) {
  ReadRelease r;
  const fs::path base(dir);
  fs::path manifestFile, blobFile;
  std::error_code ec;
  // The package layout is tried first and wins when a folder holds both.
  if (fs::exists(base / kPackageManifest, ec)) {
    manifestFile = base / kPackageManifest;
    blobFile = base / kPackageBlob;
  } else if (fs::exists(base / kPlatformFolder / hybridID / "m", ec)) {
    manifestFile = base / kPlatformFolder / hybridID / "m";
    blobFile = base / kPlatformFolder / hybridID / "h";
  } else {
    r.error = "previous release " + dir + " holds neither a package (" + kPackageManifest + ", " + kPackageBlob +
              ") nor a content-delivery tree (" + kPlatformFolder + "/" + hybridID + "/m, h)";
    return r;
  }
  if (!ReadInput("previous manifest", manifestFile, r.storedManifest, r.error) ||
      !ReadInput("previous blob", blobFile, r.storedBlob, r.error))
    return r;
  auto fail = [&](const std::string& why) {
    r.error = "previous release " + dir + " does not match: " + why;
    return r;
  };
  auto m = DataCipher::Transform(false, r.storedManifest, key);
  if (!m.success) return fail("its manifest does not decrypt under the build key");
  r.plainManifest = std::move(m.result);
  auto manifest = ChangeList::BinarySerializer::ConvertFromBytes<HybridManifest>(r.plainManifest);
  // Both hashes are optional in the manifest object and are dereferenced below, so a manifest
  // lacking either is refused here.
  if (!manifest || !manifest->HashOut() || !manifest->HashIn()) return fail("it holds no readable manifest");
  const std::string storedHash = Md5(r.storedBlob);
  // Comparing the stored bytes before decrypting them tells a blob from another release apart from
  // a blob that the key does not open.
  if (storedHash != *manifest->HashOut() || static_cast<int64_t>(r.storedBlob.size()) != manifest->LengthOut())
    return fail("its blob (MD5 " + storedHash + ", " + std::to_string(r.storedBlob.size()) +
                " bytes) is not the one its manifest names (MD5 " + *manifest->HashOut() + ", " +
                std::to_string(manifest->LengthOut()) + " bytes)");
  auto b = DataCipher::Transform(false, r.storedBlob, key);
  if (!b.success) return fail("its blob does not decrypt under the build key");
  r.plainBlob = std::move(b.result);
  if (Md5(r.plainBlob) != *manifest->HashIn() || static_cast<int64_t>(r.plainBlob.size()) != manifest->LengthIn())
    return fail("its plain blob differs from the manifest's HashIn/LengthIn");
  r.release = {manifest->Version(), manifest->LengthIn(), *manifest->HashIn(), manifest->LengthOut(),
               *manifest->HashOut(), {}};
  r.success = true;
  return r;
}

// The order of steps follows from what each one needs: the manifest holds hashes and lengths of
// the plain and the encrypted blob, so both must be final before it is built, and patches need the
// finished plain blob. `success` is set only at the very end.
ReleaseOutcome MakeRelease(const ReleaseInputs& inputs, const std::vector<std::string>& previous,
                           const DataCipherKeys& key) {
  ReleaseOutcome out;
  // An alias, so a helper that fills `error` has already filled the outcome and the caller can
  // simply return it.
  std::string& error = out.error;
  if (!SafeFolderName(inputs.hybridID)) {
    error = "the HybridID must be a plain folder name, not '" + inputs.hybridID + "'";
    return out;
  }
  if (inputs.packageDir.empty() && inputs.cdnDir.empty()) {
    error = "no output: give a package folder, a content-delivery folder or both";
    return out;
  }

  // The plain blob and the item ranges.
  Bytes plain;
  HybridManifest::Items::value_type metaItems, dataItems;
  auto append = [&](const std::string& what, const std::string& file, HybridManifest::Items::value_type& items) {
    Bytes b;
    if (!ReadInput(what, file, b, error)) return false;
    if (inputs.checkContents && !CheckContent(what, file, b, error)) return false;
    // Offsets and lengths are stored as int32_t. Checking before the insert keeps the total within
    // INT32_MAX - 16, so the casts below cannot overflow.
    if (plain.size() + b.size() > static_cast<size_t>(INT32_MAX) - 16) {
      error = "the blob would exceed 2 GiB with " + file;
      return false;
    }
    // The offset is the blob's size before this file is added. Images of 100 and 40 bytes and a
    // module of 60 give (0, 100) and (100, 40) in metaItems, then (140, 60) in dataItems.
    items.push_back(HybridManifestItem(static_cast<int32_t>(plain.size()), static_cast<int32_t>(b.size())));
    plain.insert(plain.end(), b.begin(), b.end());
    return true;
  };
  for (const auto& f : inputs.metaImages)
    if (!append("metadata image", f, metaItems)) return out;
  for (const auto& f : inputs.codeModules)
    if (!append("code module", f, dataItems)) return out;
  // Also reached when files were given but all of them are empty.
  if (plain.empty()) {
    error = "a release needs at least one non-empty metadata image or code module";
    return out;
  }
  std::string bundle;
  if (!inputs.bundleFiles.empty() && !MakeBundle(inputs.bundleFiles, bundle, error)) return out;

  Bytes stored;
  if (!Encrypt(plain, key, stored, error)) return out;
  ReleaseSummary& rel = out.release;
  rel = {inputs.version, static_cast<int32_t>(plain.size()), Md5(plain), static_cast<int32_t>(stored.size()),
         Md5(stored), {}};
  HybridManifest manifest(rel.lengthIn, rel.hashIn, rel.lengthOut, rel.hashOut, inputs.version,
                          std::move(metaItems), std::move(dataItems));
  auto plainManifest = ChangeList::BinarySerializer::ConvertToBytes(manifest);
  if (!plainManifest) {
    error = "the manifest could not be serialized";
    return out;
  }
  Bytes storedManifest;
  if (!Encrypt(*plainManifest, key, storedManifest, error)) return out;

  // Patches from every previous release that differs from this one.
  struct Patch {
    std::string oldHashOut;
    int32_t oldLengthOut;
    Bytes stored;
  };
  std::vector<Patch> patches;
  for (const auto& dir : previous) {
    ReadRelease old = ReadReleaseFolder(dir, inputs.hybridID, key);
    if (!old.success) {
      error = old.error;
      return out;
    }
    // Clients take a release for new by its manifest, and a data version that
    // does not grow would leave the two releases indistinguishable in reports.
    if (old.release.version >= inputs.version) {
      error = "the data version " + std::to_string(inputs.version) + " is not greater than version " +
              std::to_string(old.release.version) + " of the previous release " + dir;
      return out;
    }
    const std::string& oldHash = old.release.hashOut;
    // One patch per distinct stored blob, and none from a blob equal to the new one. With previous
    // hashes A, A, B and a new hash B, only A gets a patch.
    bool seen = oldHash == rel.hashOut;
    for (const auto& p : patches) seen = seen || p.oldHashOut == oldHash;
    if (seen) continue;
    Bytes plainPatch;
    // The difference is taken between plain blobs, because encryption hides the similarities that
    // keep a patch small.
    if (!MakePatch(old.plainBlob, plain, plainPatch, error)) return out;
    Patch p{oldHash, old.release.lengthOut, {}};
    if (!Encrypt(plainPatch, key, p.stored, error)) return out;
    patches.push_back(std::move(p));
    rel.patchedFrom.push_back(oldHash);
  }
  std::string list;
  // The first two fields identify the old stored blob, the last two the encrypted patch, as in
  // OLDHASH@-@5000@-@PATCHMD5@-@1200. Without patches the list is empty but is still written.
  for (const auto& p : patches)
    list += p.oldHashOut + "@-@" + std::to_string(p.oldLengthOut) + "@-@" + Md5(p.stored) + "@-@" +
            std::to_string(p.stored.size()) + "\n";

  // Package folder: the manifest goes last.
  if (!inputs.packageDir.empty()) {
    const fs::path pkg(inputs.packageDir);
    if (!MakeFolder(pkg, error) || !WriteOutput(pkg / kPackageBlob, AsText(stored), error)) return out;
    if (!bundle.empty() && !WriteOutput(pkg / kBundleName, bundle, error)) return out;
    if (!WriteOutput(pkg / kPackageManifest, AsText(storedManifest), error)) return out;
  }
  // Content-delivery tree: blob, patches and list before the manifest.
  if (!inputs.cdnDir.empty()) {
    const fs::path base(inputs.cdnDir);
    const fs::path data = base / kPlatformFolder / inputs.hybridID;
    const fs::path patchDir = data / "patch";
    // Creating the deepest folder also creates `data` and `base`, which the writes below need.
    if (!MakeFolder(patchDir, error)) return out;
    if (!WriteOutput(data / "h", AsText(stored), error)) return out;
    std::set<std::string> keep;
    for (const auto& p : patches) {
      if (!WriteOutput(patchDir / p.oldHashOut, AsText(p.stored), error)) return out;
      keep.insert(p.oldHashOut);
    }
    // Written after the patches, so each patch it names is already in place.
    if (!WriteOutput(patchDir / kPatchList, list, error)) return out;
    if (!WriteOutput(base / "tester", TesterBody(), error)) return out;
    if (!WriteOutput(data / "m", AsText(storedManifest), error)) return out;
    // Comes after the new list has replaced the one that named these files. Errors in removing a
    // file are ignored, since the release itself is already complete.
    RemoveStalePatches(patchDir, keep);
  }
  out.success = true;
  return out;
}

}  // namespace SorvaBuild
