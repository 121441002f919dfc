#pragma once
// The manager interfaces that the hook registry hands out; their
// implementations are installed by the hot-update side (the start-up driver
// is the camera manager). Called on the main thread.
#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/EngineTypes.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/Object.h"

namespace SorvaHot {

class IBundleManager {
 public:
  virtual ~IBundleManager() = default;
  // An asset of the content bundles by name and type; nullptr when none.
  virtual std::shared_ptr<Platform::Object> GetAsset(const std::string& name, AssetType type) = 0;
  virtual std::shared_ptr<Platform::Object> GetAsset(const std::string& name, AssetType type, bool doSmobe) = 0;
  // A loaded content bundle by name.
  virtual std::shared_ptr<Platform::AssetBundle> GetBundle(const std::string& bundle, bool doSmobe) = 0;
  virtual void UnloadBundle(const std::string& bundle) = 0;
  // Atlas use of a sprite widget: flag true while the widget uses the atlas.
  virtual void UpdateAtlasCount(bool flag, const std::string& atlasName, Platform::Handle<Platform::GameObject> spriteObj) = 0;
  virtual void UpdateAtlasCount(bool flag, const std::string& atlasName, const std::string& spriteName) = 0;
};

class ICameraManager {
 public:
  virtual ~ICameraManager() = default;
  // Adds an overlay camera to the main camera's stack.
  virtual void AddOverLayCamera(Platform::Handle<Camera> camera) = 0;
  // The current stack as a live list (later changes show through it), or
  // null when there is none.
  virtual std::shared_ptr<CameraStack> CurrentCamStack() = 0;
};

class ILuaManager {
 public:
  virtual ~ILuaManager() = default;
  // Calls a Lua function by name; an empty any is "no value".
  virtual std::any CallMyFuntion(const std::string& functionStr, const std::vector<std::any>& args) = 0;
  virtual void DestroyLuaState() = 0;
};

class IResManager {
 public:
  virtual ~IResManager() = default;
  virtual std::shared_ptr<Texture2D> GetTexture(const std::string& resName) = 0;
  virtual std::shared_ptr<Platform::Object> GetAsset(const std::string& name, AssetType type) = 0;
  // Releases the cached resources.
  virtual void Clear() = 0;
  virtual std::shared_ptr<Font> PreferredFont() = 0;
  virtual void SetPreferredFont(std::shared_ptr<Font> font) = 0;
};

class IShadersCache {
 public:
  virtual ~IShadersCache() = default;
  // The shader of that name, or the fallback shader.
  virtual std::shared_ptr<Shader> Get(const std::string& shaderName, const std::string& fallbackShader) = 0;
};

}  // namespace SorvaHot
