#pragma once
// The last step of every launch: a singleton component on an object of its
// own that survives scene loads. It makes sure the initial-scene bundle is
// in the persistent data folder under the engine version (copied out of the
// package), loads it, loads "InitialScene" with its activation held until
// loading is nearly done, releases what the start scene left behind and
// destroys itself. The persistent copy is kept while the engine version
// stays the same; only one that does not load is copied again, so one
// damaged file cannot stall every later launch. Main thread only.
#include <string>

#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"

namespace SorvaHybrid {

class HybridSceneChanger : public Platform::MonoBehaviour {
 public:
  SORVA_COMPONENT(HybridSceneChanger)

  static constexpr const char* kBundleName = "hybrid_initial.svxbundle";
  static constexpr const char* kInitialScene = "InitialScene";
  static constexpr const char* kCopyFailed = "read part1 init bundle failed";

  // The live changer; creates the object "HybridSceneChanger" when none.
  static Platform::Handle<HybridSceneChanger> Instance();
  static void Prepare() { Instance(); }
  // Starts the entry routine on Instance().
  static void StartEnterInitial();
  // Destroys the changer's object, when there is one.
  static void ClearInstance();
  static void Log(const std::string&) {}

  // "<RuntimeEngineVersion>/hybrid_initial.svxbundle", under the persistent
  // data folder.
  static std::string LocalRelativePath();

 private:
  Platform::Routine EnterInitial();
  // The copy out of the package in the retry-cycle driver.
  static Platform::Routine CopyFromPackage();

  static inline Platform::Handle<HybridSceneChanger> _instance;
};

}  // namespace SorvaHybrid
