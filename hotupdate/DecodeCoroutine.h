#pragma once
// The decode step of a bundle extraction as a waitable object: it queues
// the step on a pool thread at construction, and a routine waiting on it
// (co_await, held by shared_ptr) resumes once the step has finished. Steps
// run one at a time in the process (lzma::LockObj).
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "base/Bytes.h"
#include "platform/engine/Routine.h"

namespace SorvaHot {

class DecodeCoroutine : public Platform::CustomYieldInstruction {
 public:
  static std::shared_ptr<DecodeCoroutine> Create(std::string inPath, std::string outPath);
  // Input in memory: written to "<outPath>_@decode@" first, deleted after.
  static std::shared_ptr<DecodeCoroutine> Create(Bytes bytes, std::string outPath);

  bool KeepWaiting() override { return !finished.load(std::memory_order_acquire); }
  // Valid once it no longer asks to wait: the decode step reported 1.
  bool Success() const { return _success; }

 private:
  DecodeCoroutine(std::optional<Bytes> bytes, std::string inPath, std::string outPath);
  static void Decode(const std::shared_ptr<DecodeCoroutine>& self);

  std::atomic<bool> finished{false};  // written last, published with release
  std::optional<Bytes> bytes;
  std::string inPath, outPath;
  bool _success = false;
};

}  // namespace SorvaHot
