#pragma once
// Kinds, row states, screen variants and text colours of the network
// diagnostics. The integer values are fixed: callers on the hot-update side
// pass them as plain numbers.
#include <cstdint>

namespace SorvaHybrid {

// DNSCheckTest has a title but is never listed.
enum class ENetTestType : int32_t { DNSCheckTest = 0, NetWorkSSOTest = 1, DownloadResTest = 2, GameConnectTest = 3 };

// 0 to 2 are open; SUCCESS, INTERRUPT and FAILED are final.
enum class ENetTestState : int32_t { DEFAULT = 0, TESTING = 1, PREPARE = 2, SUCCESS = 3, INTERRUPT = 4, FAILED = 5 };

// Hybrid: the start scene, before the update; Initial and Login: inside the
// running game.
enum class ENetTestPanelType : int32_t { Hybrid = 0, Initial = 1, Login = 2 };

enum class ENetStrColor : int32_t { Title = 0, Cell = 1, Normal = 2, Red = 3, Green = 4 };

inline bool IsOpenState(ENetTestState s) {
  return s == ENetTestState::DEFAULT || s == ENetTestState::TESTING || s == ENetTestState::PREPARE;
}

}  // namespace SorvaHybrid
