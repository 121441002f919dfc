/*
 * Runs one patch attempt on a pool thread while the coroutine waits for it or for the deadline. An
 * attempt ends in Succeed, in Fail (hash mismatch, or no task could be created), or in neither,
 * which leaves a retry to the base class. The operator keeps its input and patch, so a later
 * attempt can start from them again.
 */
#include "hotupdate/HybridDataBSDiffPatcher.h"

#include <atomic>

#include "hotupdate/BSDiffPatch.h"
#include "platform/engine/ThreadPool.h"

namespace SorvaHybrid {

HybridDataBSDiffPatcher::HybridDataBSDiffPatcher(DataBuffer input, DataBuffer patch, std::string outputHash,
                                                 int retryCount, float timeout, bool checkInput,
                                                 std::optional<int64_t> expectedLength)
    : HybridDataOperator(retryCount, timeout, checkInput),
      _outputHash(std::move(outputHash)),
      _input(std::move(input)),
      _patch(std::move(patch)),
      _expectedLength(expectedLength) {}

void HybridDataBSDiffPatcher::DoCheckInput() {
  HybridDataOperator::DoCheckInput();
  CheckFail(!_input || _input->empty(), "Failed to patch, input not valid");
  CheckFail(!_patch || _patch->empty(), "Failed to patch, patch not valid");
}

Platform::Routine HybridDataBSDiffPatcher::OperationAction() {
  Platform::Task<DataBuffer> task;
  // Set when this attempt gives up: the task stops at its next chunk and
  // frees its output before a later attempt builds another.
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  if (_input && _patch) {
    // The task shares the old data and the patch and owns its output.
    task = Platform::ThreadPool::Run([input = _input, patch = _patch, cancel, expected = _expectedLength] {
      SorvaHot::Bytes out;
      // Apply sees the flag through a raw pointer; the captured shared_ptr keeps it alive even
      // after the coroutine has given up and gone.
      SorvaHot::BSDiffPatch::Apply(*input, *patch, out, cancel.get(), expected);
      return NewDataBuffer(std::move(out));
    });
  }
  if (!task.Valid()) {
    if (!Finish()) Fail("Failed to patch, create task failed");
    co_return;
  }
  const float deadline = Deadline();
  auto ended = [task, deadline] { return task.IsCompleted() || Now() > deadline; };
  co_await Platform::WaitUntil(ended);
  // Completion and fault are tested before Result() is read for the output. A null or empty output
  // settles nothing, so it counts as a failed attempt.
  if (task.IsCompleted() && !task.IsFaulted() && task.Result() && !task.Result()->empty()) {
    _result = task.Result();
    if (_outputHash.empty()) {
      Succeed();
    } else {
      auto md5 = std::make_shared<std::string>();
      co_await HashBuffer(_result, md5);
      if (*md5 == _outputHash) {
        Succeed();
      } else {
        Fail("Batch failed, hash not match result=" + *md5 + " target=" + _outputHash);
      }
    }
  }
  if (!task.IsCompleted()) cancel->store(true);
  SafeDispose(task);
}

}  // namespace SorvaHybrid
