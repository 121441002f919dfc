/*
 * Casts the looked-up asset to Material, so one of another type also comes back as nullptr.
 */
#include "effects/EffectAssets.h"

#include "bridge/GlobalBridge.h"

namespace EffectAssets {
std::shared_ptr<Platform::Material> LoadMaterial(const std::string& name) {
  return std::dynamic_pointer_cast<Platform::Material>(
      SorvaHot::GlobalBridge::ResManager_GetAsset(name, typeid(Platform::Material)));
}
}  // namespace EffectAssets
