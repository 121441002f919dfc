#pragma once
// Readers: data operations that fetch a byte buffer and accept it only when
// its MD5 text equals the expected one (empty = accept any bytes). Four kinds
// differ only in where the bytes come from: the application package, a local
// file, an HTTP URL, or an HTTP URL with a bytes-per-second cap.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Bytes.h"
#include "hotupdate/HybridDataOperator.h"
#include "platform/net/HttpRequest.h"

namespace SorvaHybrid {

using DataBuffer = std::shared_ptr<SorvaHot::Bytes>;
// A buffer made by a data operation. Freeing tens of MiB costs a frame, so
// when the last owner of a large buffer lets go on the main thread, the
// memory is returned from a pool thread.
DataBuffer NewDataBuffer(SorvaHot::Bytes bytes);

class HybridDataReader : public HybridDataOperator {
 public:
  const std::string& PathToFile() const { return _pathToFile; }
  const std::string& DataMD5() const { return _dataMD5; }
  // The accepted bytes after a successful Operation; null otherwise.
  const DataBuffer& Data() const { return _data; }
  DataBuffer TakeData() { return std::move(_data); }

 protected:
  HybridDataReader(std::string pathToFile, std::string dataMD5, int retryCount, float timeout, bool checkInput);
  Platform::Routine OperationAction() override;
  void DoCheckInput() override;
  // One load: sets Data when it got bytes; never declares an outcome.
  virtual Platform::Routine DoLoadFile() = 0;

  DataBuffer _data;
  // The MD5 text of _data when the load hashed it in passing (an empty text
  // for a failed hash); none when the attempt must hash it afterwards.
  std::optional<std::string> _loadedMD5;

 private:
  std::string _pathToFile;
  std::string _dataMD5;
};

// Reads the whole body of a GET through the request client. A body larger
// than maxBodySize (0: no limit) fails the attempt as soon as it is known to
// be larger; a body whose size is announced and within the limit is received
// into one buffer of that size.
class HybridWebDataReader : public HybridDataReader {
 public:
  HybridWebDataReader(std::string pathToFile, std::string dataMD5, int retryCount, float timeout, bool checkInput,
                      uint64_t maxBodySize = 0);
  std::string LogTag() const override { return "HybridWebDataReader"; }
  uint64_t MaxBodySize() const { return _maxBodySize; }
  std::optional<Transferred> Transfer() const override;

 protected:
  Platform::Routine DoLoadFile() override;

 private:
  uint64_t _maxBodySize;
  std::optional<Platform::HttpRequest> _inFlight;  // the request of the running load, for Transfer
};

// Reads a file of the application package, through the request client so
// that package locations that are not plain files work too.
class HybridInpackDataReader : public HybridDataReader {
 public:
  HybridInpackDataReader(std::string relativePath, std::string dataMD5, int retryCount, float timeout,
                         bool checkInput);
  const std::string& RelativePath() const { return _relativePath; }
  std::string LogTag() const override { return "HybridInpackDataReader " + PathToFile(); }

 protected:
  Platform::Routine DoLoadFile() override;

 private:
  std::string _relativePath;
};

// Reads a local file on a pool thread.
class HybridLocalDataReader : public HybridDataReader {
 public:
  HybridLocalDataReader(std::string pathToFile, std::string dataMD5, int retryCount, float timeout, bool checkInput);
  std::string LogTag() const override { return "HybridLocalDataReader " + PathToFile(); }

 protected:
  Platform::Routine DoLoadFile() override;
};

// A GET whose average rate is held at MaxBytesPerSecond: the client caps the
// transfer rate and the poll stretches each 0.2 s period that ran over. The
// timeout bounds stalls (under 1 KiB/s for Timeout + 0.5 s, or no connection
// by then), not the whole transfer, so any body size can finish at the cap.
class HybridWebDataReaderLimitSpeed : public HybridDataReader {
 public:
  HybridWebDataReaderLimitSpeed(std::string pathToFile, std::string dataMD5, int retryCount, float timeout,
                                bool checkInput, int maxBytesPerSecond = 4194304);
  int MaxBytesPerSecond() const { return _maxBytesPerSecond; }
  float ExceedBytesToSecond() const { return _exceedBytesToSecond; }
  uint64_t LastDownloadedBytes() const { return _lastDownloadedBytes; }
  std::string LogTag() const override { return "HybridWebDataReaderLimitSpeed"; }
  // The extra wait after a 0.2 s period in which `received` bytes arrived.
  static float ExtraWait(int64_t received, int maxBytesPerSecond);

 protected:
  Platform::Routine DoLoadFile() override;

 private:
  int _maxBytesPerSecond;
  float _exceedBytesToSecond;
  uint64_t _lastDownloadedBytes = 0;
};

// Waits, once per frame, until a sent request is done.
Platform::Routine AwaitRequest(Platform::HttpRequest request);
// The request timeout of a data operation: Timeout + 0.5, whole seconds.
int RequestTimeoutSeconds(float timeout);
// The MD5 text of a buffer, hashed on a pool thread when it is large so that
// no frame stalls; empty on error.
Platform::Routine HashBuffer(DataBuffer data, std::shared_ptr<std::string> out);
// The MD5 text of a file, hashed on a pool thread; empty on error.
Platform::Routine HashFile(std::string path, std::shared_ptr<std::string> out);

}  // namespace SorvaHybrid
