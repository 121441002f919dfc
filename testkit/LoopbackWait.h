#pragma once
// Drives the main-thread queue in a test until a condition holds: drains it,
// then sleeps a millisecond, and so on. False after maxSeconds (a safety bound
// against hangs, not a timing check).
#include <functional>

namespace Testkit {

bool PumpMainThreadUntil(const std::function<bool()>& done, double maxSeconds = 20);

// Waits on this thread (no queue driven) until `done` holds, looking every
// 2 ms. False after maxSeconds of wall time, the same safety bound.
bool WallUntil(const std::function<bool()>& done, double maxSeconds = 30);

}  // namespace Testkit
