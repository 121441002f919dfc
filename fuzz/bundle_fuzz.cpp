// Content bundles read from the package and the downloaded data.
#include <cstdint>
#include <string>

#include "platform/engine/AssetBundle.h"

// Input that is not a bundle ends the run early. Otherwise each listed asset and scene is
// requested by the name the bundle itself reported, before it is unloaded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  auto bundle = Platform::AssetBundle::LoadFromMemory(bytes, "fuzz");
  if (!bundle) return 0;
  for (const auto& name : bundle->GetAllAssetNames()) bundle->LoadAsset(name);
  for (const auto& name : bundle->GetAllScenePaths()) bundle->SceneData(name);
  bundle->Unload(true);
  return 0;
}
