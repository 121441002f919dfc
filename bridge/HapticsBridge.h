#pragma once
// The haptics facade over the haptics package, initialising it on first
// use. Presets by number: 0 selection, 1 success, 2 warning, 3 failure,
// 4 light, 5 medium, 6 heavy, 7 rigid, 8 soft impact. Main thread only.
namespace SorvaHot {

class HapticsBridge {
 public:
  HapticsBridge() = delete;
  static bool HapticsSupported();
  static void SetHapticsActive(bool status);
  // Plays the failure preset.
  static void Vibrate();
  static void StopAllHaptics(bool alsoRumble);
  // Plays preset hapticType when it is 0 to 8; any other value does nothing
  // (and does not initialise the package).
  static void Haptic(int hapticType, bool defaultToRegularVibrate, bool alsoRumble);
};

}  // namespace SorvaHot
