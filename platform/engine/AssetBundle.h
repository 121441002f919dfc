#pragma once
// Content bundles of our own format, opened at a byte offset of a file:
//   "SVXB" | u32 version (1) | u32 entry count |
//   per entry: u8 kind (0 asset, 1 scene) | u32 name length | name |
//              u64 data length | data
// all little-endian. Assets are object templates (JSON) or raw bytes; scenes
// are scene JSON ({"name": ..., "objects": [templates]}). A truncated or
// wrong-magic file gives no bundle.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/AsyncOperation.h"

namespace Platform {

class AssetBundle : public std::enable_shared_from_this<AssetBundle> {
 public:
  enum class Kind : uint8_t { Asset = 0, Scene = 1 };
  struct Entry {
    Kind kind;
    std::string name;
    std::string data;
  };

  // nullptr (with a console error) when the file is missing, malformed, or
  // already loaded.
  static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path, uint64_t offset = 0);
  static std::shared_ptr<AssetBundle> LoadFromMemory(const std::string& bytes, const std::string& label = "memory");
  static std::string Serialize(const std::vector<Entry>& entries);
  static std::vector<std::shared_ptr<AssetBundle>> Loaded();

  const std::string& name() const { return name_; }
  bool Contains(const std::string& assetName) const;
  std::optional<std::string> LoadAsset(const std::string& assetName) const;
  std::vector<std::string> GetAllAssetNames() const;
  std::vector<std::string> GetAllScenePaths() const;
  std::optional<std::string> SceneData(const std::string& sceneName) const;
  // Removes the bundle from the loaded set; assets already instantiated stay.
  void Unload(bool unloadAllLoadedObjects);
  // The same, done in the next frame.
  std::shared_ptr<AsyncOperation> UnloadAsync(bool unloadAllLoadedObjects);
  bool unloaded() const { return unloaded_; }

 private:
  std::string name_;
  std::map<std::string, std::string> assets_, scenes_;
  bool unloaded_ = false;
};

// Asynchronous bundle load, done in the next frame.
class AssetBundleCreateRequest final : public AsyncOperation {
 public:
  AssetBundleCreateRequest(std::string path, uint64_t offset) : path_(std::move(path)), offset_(offset) {}
  std::shared_ptr<AssetBundle> assetBundle() const { return bundle_; }
  void Step() override;
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path, uint64_t offset = 0);

 private:
  std::string path_;
  uint64_t offset_;
  std::shared_ptr<AssetBundle> bundle_;
};

}  // namespace Platform
