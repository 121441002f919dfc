/*
 * Records haptic calls in one process-wide state and plays nothing. Initialize and
 * SetHapticsActive change their flags only when the recorder reports success, and the other calls
 * check neither flag.
 */
#include "platform/sdk/Haptics.h"

namespace Platform {
namespace {
struct State {
  SdkRecorder recorder;
  bool initialized = false;
  bool active = true;
  bool advanced = false;
  // The answer of IsVersionSupported, not a version number; false until SetCapabilities changes
  // it.
  bool version = false;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

SdkStatus Haptics::Initialize() {
  auto st = S().recorder.Record("Initialize");
  if (st) S().initialized = true;
  return st;
}
SdkStatus Haptics::SetHapticsActive(bool active) {
  auto st = S().recorder.Record("SetHapticsActive", {SdkRecorder::Flag(active)});
  if (st) S().active = active;
  return st;
}
SdkStatus Haptics::StopAllHaptics() { return S().recorder.Record("StopAllHaptics"); }
SdkStatus Haptics::PlayPreset(HapticPreset preset) {
  // The preset is recorded as its number, so Success reads "1".
  return S().recorder.Record("PlayPreset", {std::to_string(static_cast<int>(preset))});
}
bool Haptics::DeviceMeetsAdvancedRequirements() {
  // The status is not used: the answer is the set capability even when this method was told to
  // fail.
  S().recorder.Record("DeviceMeetsAdvancedRequirements");
  return S().advanced;
}
bool Haptics::IsVersionSupported() {
  S().recorder.Record("IsVersionSupported");
  return S().version;
}

SdkRecorder& Haptics::Recorder() { return S().recorder; }
void Haptics::Reset() { S() = State{}; }
void Haptics::SetCapabilities(bool advanced, bool version) {
  S().advanced = advanced;
  S().version = version;
}
bool Haptics::Initialized() { return S().initialized; }
bool Haptics::Active() { return S().active; }

}  // namespace Platform
