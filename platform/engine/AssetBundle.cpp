/*
 * Writes and parses the bundle format and keeps the list of bundles now loaded. LoadFromFile reads
 * the bytes from an offset on and hands them to LoadFromMemory, which checks them, fills the asset
 * and scene tables and registers the result under its label. Unload marks the bundle and takes it
 * off the list. The asynchronous forms wrap the same calls in operations that do their work in one
 * Step.
 */
#include "platform/engine/AssetBundle.h"

#include <cstring>
#include <fstream>
#include <mutex>

#include "platform/engine/Console.h"

namespace Platform {
namespace {
// The list shares ownership, so a loaded bundle stays alive until Unload even when the caller
// drops its pointer.
std::vector<std::shared_ptr<AssetBundle>>& LoadedList() {
  static std::vector<std::shared_ptr<AssetBundle>> l;
  return l;
}

// A cursor over borrowed bytes, which must outlive it. pos stays within the string, so size() -
// pos cannot wrap, and once ok is false no read sets it back; callers may read several fields and
// test ok once.
struct Reader {
  const std::string& s;
  size_t pos;
  bool ok = true;
  template <class T>
  T Int() {
    T v = 0;
    if (s.size() - pos < sizeof(T)) {
      ok = false;
      return 0;
    }
    // The bytes 2C 01 00 00 give 0x2C + (0x01 << 8) = 300. The cast to unsigned char stops a byte
    // of 0x80 or more from being sign-extended over the higher ones.
    for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(static_cast<unsigned char>(s[pos + i])) << (8 * i);
    pos += sizeof(T);
    return v;
  }
  std::string Bytes(uint64_t n) {
    // n comes straight from the data and may be huge. Comparing it with the bytes left, instead of
    // adding it to pos, avoids overflow and any allocation for a false length.
    if (!ok || n > s.size() - pos) {
      ok = false;
      return {};
    }
    std::string out = s.substr(pos, n);
    pos += n;
    return out;
  }
};

template <class T>
void PutInt(std::string& out, T v) {
  for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
}  // namespace

// Names are written as given, but LoadFromMemory refuses a bundle that holds an empty one.
std::string AssetBundle::Serialize(const std::vector<Entry>& entries) {
  std::string out = "SVXB";
  PutInt<uint32_t>(out, 1);
  PutInt<uint32_t>(out, static_cast<uint32_t>(entries.size()));
  for (const auto& e : entries) {
    out.push_back(static_cast<char>(e.kind));
    PutInt<uint32_t>(out, static_cast<uint32_t>(e.name.size()));
    out += e.name;
    PutInt<uint64_t>(out, e.data.size());
    out += e.data;
  }
  return out;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(const std::string& bytes, const std::string& label) {
  Reader r{bytes, 0};
  // Twelve bytes are the magic, version and count, four each, so the two header reads below cannot
  // run short.
  if (bytes.size() < 12 || bytes.compare(0, 4, "SVXB") != 0) {
    Console::Error("AssetBundle: not a bundle: " + label);
    return nullptr;
  }
  r.pos = 4;
  const uint32_t version = r.Int<uint32_t>();
  const uint32_t count = r.Int<uint32_t>();
  if (version != 1) {
    Console::Error("AssetBundle: unsupported version in " + label);
    return nullptr;
  }
  auto b = std::make_shared<AssetBundle>();
  b->name_ = label;
  // A false count costs nothing: the first entry that is not there clears ok and ends the loop. A
  // repeated name within one kind keeps the later data, and bytes after the last entry are
  // ignored.
  for (uint32_t i = 0; i < count && r.ok; ++i) {
    const uint8_t kind = r.Int<uint8_t>();
    std::string name = r.Bytes(r.Int<uint32_t>());
    std::string data = r.Bytes(r.Int<uint64_t>());
    if (!r.ok || kind > 1 || name.empty()) {
      r.ok = false;
      break;
    }
    (kind == 1 ? b->scenes_ : b->assets_)[name] = std::move(data);
  }
  if (!r.ok) {
    Console::Error("AssetBundle: truncated or malformed bundle: " + label);
    return nullptr;
  }
  // The label alone identifies a bundle; for a file it is the path without the offset. Two bundles
  // left with the default label cannot be loaded together.
  for (auto& l : LoadedList())
    if (l->name_ == label) {
      Console::Error("AssetBundle: already loaded: " + label);
      return nullptr;
    }
  LoadedList().push_back(b);
  return b;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path, uint64_t offset) {
  // Opened at the end so that tellg gives the size.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    Console::Error("AssetBundle: cannot read " + path);
    return nullptr;
  }
  const auto size = static_cast<uint64_t>(in.tellg());
  if (offset > size) {
    Console::Error("AssetBundle: offset past the end of " + path);
    return nullptr;
  }
  // Read only from the offset on: bundles sit behind a header of their own.
  std::string bytes(size - offset, '\0');
  in.seekg(static_cast<std::streamoff>(offset));
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
    Console::Error("AssetBundle: cannot read " + path);
    return nullptr;
  }
  return LoadFromMemory(bytes, path);
}

std::vector<std::shared_ptr<AssetBundle>> AssetBundle::Loaded() { return LoadedList(); }

bool AssetBundle::Contains(const std::string& n) const { return assets_.count(n) > 0; }
std::optional<std::string> AssetBundle::LoadAsset(const std::string& n) const {
  // After Unload the data is refused, while Contains and the name lists still answer from the
  // tables.
  if (unloaded_) return std::nullopt;
  auto it = assets_.find(n);
  if (it == assets_.end()) return std::nullopt;
  return it->second;
}
std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> out;
  // The map keeps its keys sorted, so names come out in that order, not in file order.
  for (auto& [k, v] : assets_) out.push_back(k);
  return out;
}
std::vector<std::string> AssetBundle::GetAllScenePaths() const {
  std::vector<std::string> out;
  for (auto& [k, v] : scenes_) out.push_back(k);
  return out;
}
std::optional<std::string> AssetBundle::SceneData(const std::string& n) const {
  if (unloaded_) return std::nullopt;
  auto it = scenes_.find(n);
  if (it == scenes_.end()) return std::nullopt;
  return it->second;
}
void AssetBundle::Unload(bool) {
  // Set before the erase, which may drop the last pointer to this object and destroy it.
  unloaded_ = true;
  std::erase_if(LoadedList(), [&](auto& p) { return p.get() == this; });
}

namespace {
class BundleUnloadOperation final : public AsyncOperation {
 public:
  BundleUnloadOperation(std::shared_ptr<AssetBundle> bundle, bool all) : bundle_(std::move(bundle)), all_(all) {}
  void Step() override {
    bundle_->Unload(all_);
    Complete();
  }

 private:
  std::shared_ptr<AssetBundle> bundle_;
  bool all_;
};
}  // namespace

std::shared_ptr<AsyncOperation> AssetBundle::UnloadAsync(bool unloadAllLoadedObjects) {
  // shared_from_this needs a bundle owned by a shared_ptr, as LoadFromMemory makes it. The
  // operation's copy keeps it alive until the step runs.
  auto op = std::make_shared<BundleUnloadOperation>(shared_from_this(), unloadAllLoadedObjects);
  AsyncOperation::Track(op);
  return op;
}

void AssetBundleCreateRequest::Step() {
  // Stored before Complete, whose callbacks may ask for it. A failed load completes too, with a
  // null bundle.
  bundle_ = AssetBundle::LoadFromFile(path_, offset_);
  Complete();
}
std::shared_ptr<AssetBundleCreateRequest> AssetBundleCreateRequest::LoadFromFileAsync(const std::string& path,
                                                                                     uint64_t offset) {
  auto op = std::make_shared<AssetBundleCreateRequest>(path, offset);
  AsyncOperation::Track(op);
  return op;
}

}  // namespace Platform
