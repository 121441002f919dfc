#pragma once
// Applies a BSDIFF40 patch to a buffer on a pool thread and optionally checks
// the MD5 text of the result. A hash mismatch is final; a corrupt patch is
// retried like any failed attempt.
#include <string>

#include "hotupdate/HybridDataReader.h"

namespace SorvaHybrid {

class HybridDataBSDiffPatcher : public HybridDataOperator {
 public:
  HybridDataBSDiffPatcher(DataBuffer input, DataBuffer patch, std::string outputHash, int retryCount, float timeout,
                          bool checkInput);
  // The patched bytes; kept even when their hash does not match.
  const DataBuffer& Result() const { return _result; }
  DataBuffer TakeResult() { return std::move(_result); }
  std::string LogTag() const override { return "HybridDataBSDiffPatcher"; }

 protected:
  Platform::Routine OperationAction() override;
  void DoCheckInput() override;

 private:
  DataBuffer _result;
  std::string _outputHash;
  DataBuffer _input;
  DataBuffer _patch;
};

}  // namespace SorvaHybrid
