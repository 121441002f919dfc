#pragma once
// The retry-cycle driver: builds operators one after another through a
// factory, accepts the first that succeeds and passes the result check, and
// between failed cycles asks the user whether to finish or keep trying;
// keeping on grows the attempt count and the timeout. Never gives up by
// itself. Main thread only.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "hotupdate/HybridDataOperator.h"
#include "platform/engine/Routine.h"

namespace SorvaHybrid {

// The answer callback takes finishOrNot: true = finish, false = keep trying.
using ChooseFinishOrNot = std::function<void(const std::string& error, std::function<void(bool)> answer)>;

template <class T>
class WaitUntilSuccess {
 public:
  static constexpr double _GENERAL_SPAN = 0.2;
  static constexpr int _MIN_RETRY_COUNT = 3;
  static constexpr int _MIN_TIMEOUT = 30;

  using Getter = std::function<std::shared_ptr<T>(int retryCount, int timeout)>;
  using Checker = std::function<bool(T&)>;

  static Platform::Routine Run(Getter operatorGetter, Checker resultChecker, ChooseFinishOrNot chooseFinishOrNot,
                               int operationRetry = -1, int operationTimeout = -1, int retryGrowth = 0,
                               int timeoutGrowth = 0, int workerCount = -1) {
    int retry = std::max(operationRetry, _MIN_RETRY_COUNT);
    int timeout = std::max(operationTimeout, _MIN_TIMEOUT);
    const int rGrowth = std::max(retryGrowth, 2);
    const int tGrowth = std::max(timeoutGrowth, 10);
    const int workers = std::max(workerCount, 3);
    bool success = false;
    // Shared with the answer callback, which may outlive this routine.
    auto answer = std::make_shared<std::optional<bool>>();
    bool keepTrying = true;
    while (keepTrying) {
      int remaining = workers;
      std::string error;
      while (!success && remaining >= 1) {
        std::shared_ptr<T> op = operatorGetter(retry, timeout);
        if (op) {
          co_await op->Operation();
          if (op->Success()) {
            bool accepted = true;
            if (resultChecker) {
              try {
                accepted = resultChecker(*op);
              } catch (...) {
                accepted = false;
              }
            }
            success = accepted;
          }
          error = op->Error().value_or("");
        }
        --remaining;
      }
      if (success) {
        keepTrying = false;
      } else if (chooseFinishOrNot) {
        answer->reset();
        chooseFinishOrNot(error, [answer](bool finishOrNot) { *answer = finishOrNot; });
        auto answered = [answer] { return answer->has_value(); };
        co_await Platform::WaitUntil(answered);
        keepTrying = !answer->value();
      }
      if (keepTrying) {
        retry += rGrowth;
        timeout += tGrowth;
        co_await Platform::WaitForSeconds(_GENERAL_SPAN);
      }
    }
  }
};

}  // namespace SorvaHybrid
