#pragma once
// Effect materials come from the resource manager of the hook registry by
// asset name; nullptr while it is unset or has none of that name.
#include <memory>
#include <string>

#include "platform/render/Material.h"

namespace EffectAssets {
std::shared_ptr<Platform::Material> LoadMaterial(const std::string& name);
}  // namespace EffectAssets
