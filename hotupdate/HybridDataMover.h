#pragma once
// Copies a file of the application package into the persistent data folder
// through a verified temporary file ("@temp@") and a rename. Read bytes and a
// verified temporary file survive between attempts, so a later attempt
// resumes at the first step that has not yet succeeded.
#include <string>

#include "hotupdate/HybridDataReader.h"

namespace SorvaHybrid {

class HybridDataMover : public HybridDataOperator {
 public:
  HybridDataMover(std::string inpackRelative, std::string localRelative, std::string dataMD5, int retryCount,
                  float timeout, bool checkInput);
  HybridDataMover(const std::string& relativePath, std::string dataMD5, int retryCount, float timeout,
                  bool checkInput);
  const std::string& InpackRelativePath() const { return _inpackRelativePath; }
  const std::string& DataMD5() const { return _dataMD5; }
  const std::string& InpackPath() const { return _inpackPath; }
  const std::string& LocalPath() const { return _localPath; }
  const std::string& LocalTempPath() const { return _localTempPath; }
  const DataBuffer& Data() const { return _data; }
  bool WroteToTemp() const { return _wroteToTemp; }
  std::string LogTag() const override { return "HybridDataMover " + _localPath; }

 protected:
  Platform::Routine OperationAction() override;
  void DoCheckInput() override;

 private:
  std::string _inpackRelativePath;
  std::string _dataMD5;
  std::string _inpackPath;
  std::string _localPath;
  std::string _localTempPath;
  DataBuffer _data;
  bool _wroteToTemp = false;
};

}  // namespace SorvaHybrid
