#pragma once
// Stand-in for the haptics package: initialise, switch on or off, stop,
// play a preset, and the two capability queries (advanced requirements,
// supported system version), both settable by tests.
#include <string>

#include "platform/sdk/SdkRecorder.h"

namespace Platform {

enum class HapticPreset { Selection = 0, Success, Warning, Failure, LightImpact, MediumImpact, HeavyImpact, RigidImpact, SoftImpact };

class Haptics {
 public:
  static SdkStatus Initialize();
  static SdkStatus SetHapticsActive(bool active);
  static SdkStatus StopAllHaptics();
  static SdkStatus PlayPreset(HapticPreset preset);
  static bool DeviceMeetsAdvancedRequirements();
  static bool IsVersionSupported();

  // Tests.
  static SdkRecorder& Recorder();
  static void Reset();
  static void SetCapabilities(bool advancedRequirements, bool versionSupported);
  static bool Initialized();
  static bool Active();
};

}  // namespace Platform
