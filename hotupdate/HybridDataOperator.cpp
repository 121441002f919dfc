#include "hotupdate/HybridDataOperator.h"

#include <algorithm>

#include "base/Format.h"
#include "platform/engine/Time.h"

namespace SorvaHybrid {

namespace {

std::vector<const HybridDataOperator*>& RunningList() {
  static std::vector<const HybridDataOperator*> running;
  return running;
}

// Lives in the routine's frame, so an operation dropped half-way leaves the
// list too.
struct RunningMark {
  const HybridDataOperator* op;
  explicit RunningMark(const HybridDataOperator* o) : op(o) { RunningList().push_back(o); }
  ~RunningMark() {
    auto& list = RunningList();
    list.erase(std::remove(list.begin(), list.end(), op), list.end());
  }
  RunningMark(const RunningMark&) = delete;
  RunningMark& operator=(const RunningMark&) = delete;
};

}  // namespace

const std::vector<const HybridDataOperator*>& HybridDataOperator::Running() { return RunningList(); }

float HybridDataOperator::Now() { return static_cast<float>(Platform::Time::realtimeSinceStartup()); }

HybridDataOperator::HybridDataOperator(int retryCount, float timeout, bool checkInput)
    : _retryCount(retryCount), _timeout(timeout), _deadline(Now() + timeout), _checkInput(checkInput) {}

void HybridDataOperator::Fail(std::string err) {
  if (_finish) return;
  _finish = true;
  _error = std::move(err);
  _finishTime = Now();
}

void HybridDataOperator::Succeed() {
  if (_finish) return;
  _finish = true;
  _success = true;
  _finishTime = Now();
}

void HybridDataOperator::CheckFail(bool fail, const std::string& message) {
  if (fail && !_finish) Fail(message);
}

void HybridDataOperator::DoCheckInput() {
  CheckFail(_retryCount <= 0, SorvaHot::Format("CheckInput failed, maxRetryCount = {0}, smaller than 1", _retryCount));
  CheckFail(Now() > _deadline, "CheckInput failed, already timeout");
}

Platform::Routine HybridDataOperator::Operation() {
  const RunningMark running(this);
  if (_checkInput) DoCheckInput();
  int attempt = 1;
  while (!_finish) {
    co_await OperationAction();
    if (_finish) break;
    ++attempt;
    if (attempt > _retryCount) Fail(SorvaHot::Format("Operation failed, max retry reached :{0}", _retryCount));
    if (!_finish && Now() > _deadline) Fail("Operation failed, timeout");
  }
}

}  // namespace SorvaHybrid
