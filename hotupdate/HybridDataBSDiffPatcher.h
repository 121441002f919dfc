#pragma once
// Applies a BSDIFF40 patch to a buffer on a pool thread and optionally checks
// the MD5 text of the result. A hash mismatch is final; a corrupt patch is
// retried like any failed attempt. When the caller knows the length the
// result must have, a patch whose header claims another is refused before it
// is decoded (a failed attempt like any corrupt patch), and the result never
// takes more memory than that length.
#include <cstdint>
#include <optional>
#include <string>

#include "hotupdate/HybridDataReader.h"

namespace SorvaHybrid {

class HybridDataBSDiffPatcher : public HybridDataOperator {
 public:
  HybridDataBSDiffPatcher(DataBuffer input, DataBuffer patch, std::string outputHash, int retryCount, float timeout,
                          bool checkInput, std::optional<int64_t> expectedLength = std::nullopt);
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
  std::optional<int64_t> _expectedLength;
};

}  // namespace SorvaHybrid
