#pragma once
// Writes a buffer to a file and accepts the write only when the file's MD5
// equals the buffer's. The bytes go to a temporary file in the target's
// folder (locked for as long as the writer has it, so a cleaner can tell it
// from one a killed writer left) on a pool thread that shares the buffer, are synced and hashed
// (the hash read from the page cache while the sync runs), and renamed over
// the target (then the folder is synced), so the target is
// always either the old file or the whole new one. Folder creation, the
// check and the rename run from the main thread.
#include <optional>
#include <string>

#include "hotupdate/HybridDataReader.h"
#include "platform/engine/ThreadPool.h"

namespace SorvaHybrid {

class HybridDataWriter : public HybridDataOperator {
 public:
  HybridDataWriter(std::string localPath, DataBuffer data, int retryCount, float timeout, bool checkInput);
  const std::string& LocalPath() const { return _localPath; }
  const DataBuffer& Data() const { return _data; }
  // MD5 text of Data taken at construction (a large buffer is hashed on a
  // pool thread, so this may wait for it); absent when there is no buffer.
  const std::optional<std::string>& DataMD5();
  std::string LogTag() const override { return "HybridDataWriter " + _localPath; }

 protected:
  Platform::Routine OperationAction() override;
  void DoCheckInput() override;

 private:
  std::string _localPath;
  DataBuffer _data;
  std::optional<std::string> _dataMD5;
  Platform::Task<std::string> _hashTask;  // the hash of a large buffer, until taken
};

}  // namespace SorvaHybrid
