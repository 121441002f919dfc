#pragma once
// Base of every retryable, deadline-bound data operation. Retry count,
// timeout and deadline (real-time clock at construction + timeout) are fixed
// when the operator is built; Operation() runs the subclass's attempt until
// it declares an outcome, the attempts run out or the deadline has passed.
// Callers run Operation() as a nested routine and then read Finish, Success,
// Error and FinishTime. Main thread only; pool work started by subclasses
// owns its own buffers and never touches the outcome.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/Routine.h"

namespace SorvaHybrid {

class HybridDataOperator {
 public:
  static constexpr double _WAIT_DELTA = 0.2;  // the shared 0.2 s poll wait

  virtual ~HybridDataOperator() = default;
  HybridDataOperator(const HybridDataOperator&) = delete;
  HybridDataOperator& operator=(const HybridDataOperator&) = delete;

  // Meant to run once; a second run on a finished operator ends at once.
  Platform::Routine Operation();

  bool Finish() const { return _finish; }
  bool Success() const { return _success; }
  // Absent until Fail sets it; never set on success.
  const std::optional<std::string>& Error() const { return _error; }
  float FinishTime() const { return _finishTime; }
  int RetryCount() const { return _retryCount; }
  float Timeout() const { return _timeout; }
  float Deadline() const { return _deadline; }
  bool CheckInput() const { return _checkInput; }

  virtual std::string LogTag() const = 0;

  // What a transfer has received so far (expected -1: size unknown), so a
  // screen can show a long step moving; none for operators without one.
  struct Transferred {
    uint64_t received = 0;
    int64_t expected = -1;
  };
  virtual std::optional<Transferred> Transfer() const { return std::nullopt; }
  // The operators whose Operation() runs now, in the order they started.
  static const std::vector<const HybridDataOperator*>& Running();

  // Runs preDispose, then drops the object; errors of either are swallowed.
  // A task still running is left to finish unobserved (it owns its buffers).
  template <class T>
  static void SafeDispose(T& disposable, const std::function<void()>& preDispose = {}) {
    if constexpr (requires { disposable.Valid(); }) {
      if (!disposable.Valid()) return;
    } else if constexpr (requires { static_cast<bool>(disposable); }) {
      if (!disposable) return;
    }
    if (preDispose) {
      try {
        preDispose();
      } catch (...) {
      }
    }
    // Handles without an empty state (a request) are released with their
    // routine's frame; the pre-dispose action is what ends their work.
    if constexpr (std::is_default_constructible_v<T>) {
      try {
        disposable = T{};
      } catch (...) {
      }
    }
  }

 protected:
  HybridDataOperator(int retryCount, float timeout, bool checkInput);

  // One attempt: calls Succeed or Fail when it knows, or just ends to ask
  // for another attempt.
  virtual Platform::Routine OperationAction() = 0;
  // Overrides call the base first, then add their own checks.
  virtual void DoCheckInput();

  void Fail(std::string err);
  void Succeed();
  void CheckFail(bool fail, const std::string& message);
  // Diagnostics of the operators are built and dropped in this build.
  template <class... A>
  void Log(const A&...) const {}
  template <class... A>
  void LogError(const A&...) const {}

  // The real-time clock, in seconds since start-up.
  static float Now();

 private:
  bool _finish = false;
  bool _success = false;
  std::optional<std::string> _error;
  float _finishTime = 0;
  int _retryCount;
  float _timeout;
  float _deadline;
  bool _checkInput;
};

}  // namespace SorvaHybrid
