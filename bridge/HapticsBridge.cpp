#include "bridge/HapticsBridge.h"

#include "platform/sdk/Haptics.h"

namespace SorvaHot {
namespace {

bool _needInit = true;

void EnsureInit() {
  if (!_needInit) return;
  Platform::Haptics::Initialize();
  _needInit = false;
}

}  // namespace

bool HapticsBridge::HapticsSupported() {
  EnsureInit();
  return Platform::Haptics::DeviceMeetsAdvancedRequirements() || Platform::Haptics::IsVersionSupported();
}

void HapticsBridge::SetHapticsActive(bool status) {
  EnsureInit();
  Platform::Haptics::SetHapticsActive(status);
}

void HapticsBridge::Vibrate() {
  EnsureInit();
  Platform::Haptics::PlayPreset(Platform::HapticPreset::Failure);
}

void HapticsBridge::StopAllHaptics(bool) {
  EnsureInit();
  Platform::Haptics::StopAllHaptics();
}

void HapticsBridge::Haptic(int hapticType, bool, bool) {
  if (hapticType < 0 || hapticType > 8) return;
  EnsureInit();
  Platform::Haptics::PlayPreset(static_cast<Platform::HapticPreset>(hapticType));
}

}  // namespace SorvaHot
