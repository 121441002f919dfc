/*
 * Runs completion callbacks once and hands pending operations to the World to be stepped.
 */
#include "platform/engine/AsyncOperation.h"

#include "platform/engine/World.h"

namespace Platform {

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> cb) {
  if (done_) {
    cb(*this);
  } else {
    completed_.push_back(std::move(cb));
  }
}

void AsyncOperation::Complete() {
  if (done_) return;
  progress_ = 1.0f;
  done_ = true;
  // With done_ already set and the list moved out, a callback that registers another one has it
  // run at once instead of growing the vector being walked.
  auto cbs = std::move(completed_);
  for (auto& cb : cbs) cb(*this);
}

void AsyncOperation::Track(std::shared_ptr<AsyncOperation> op) { World::Get().TrackOperation(std::move(op)); }

namespace {
int g_unloads = 0;
class UnloadOp final : public AsyncOperation {
 public:
  void Step() override { Complete(); }
};
}  // namespace

std::shared_ptr<AsyncOperation> UnloadUnusedAssets() {
  ++g_unloads;
  auto op = std::make_shared<UnloadOp>();
  AsyncOperation::Track(op);
  return op;
}
int UnloadUnusedAssetsCount() { return g_unloads; }

}  // namespace Platform
