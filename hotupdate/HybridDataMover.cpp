#include "hotupdate/HybridDataMover.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "hotupdate/HybridDataWriter.h"
#include "platform/engine/Application.h"
#include "platform/engine/ThreadPool.h"

namespace SorvaHybrid {

HybridDataMover::HybridDataMover(std::string inpackRelative, std::string localRelative, std::string dataMD5,
                                 int retryCount, float timeout, bool checkInput)
    : HybridDataOperator(retryCount, timeout, checkInput),
      _inpackRelativePath(std::move(inpackRelative)),
      _dataMD5(std::move(dataMD5)),
      _inpackPath(Platform::Application::streamingAssetsPath() + "/" + _inpackRelativePath),
      _localPath(Platform::Application::persistentDataPath() + "/" + localRelative),
      _localTempPath(_localPath + "@temp@") {}

HybridDataMover::HybridDataMover(const std::string& relativePath, std::string dataMD5, int retryCount, float timeout,
                                 bool checkInput)
    : HybridDataMover(relativePath, relativePath, std::move(dataMD5), retryCount, timeout, checkInput) {}

void HybridDataMover::DoCheckInput() {
  HybridDataOperator::DoCheckInput();
  CheckFail(_inpackRelativePath.empty(), "Save to " + _inpackRelativePath + " failed localPath is null or empty");
}

Platform::Routine HybridDataMover::OperationAction() {
  if (!_data) {
    HybridInpackDataReader reader(_inpackRelativePath, _dataMD5, 1, Timeout(), CheckInput());
    co_await reader.Operation();
    if (reader.Success()) _data = reader.Data();
  }
  if (_data && !_wroteToTemp) {
    HybridDataWriter writer(_localTempPath, _data, 1, Timeout(), CheckInput());
    co_await writer.Operation();
    if (writer.Success()) _wroteToTemp = true;
  }
  if (_wroteToTemp) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The rename replaces the target in one step, so there is no moment
    // without one; only a folder in its place is removed first. Replacing a
    // large file frees its blocks on the spot (about 60 ms for 64 MiB); an
    // open descriptor keeps the old data alive past the rename, and closing
    // it on a pool thread frees it there.
    const auto status = fs::symlink_status(_localPath, ec);
    ec.clear();  // a missing target is no error
    if (fs::is_directory(status)) fs::remove(_localPath, ec);
    int keep = fs::is_regular_file(status) ? ::open(_localPath.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (!ec) fs::rename(_localTempPath, _localPath, ec);
    if (keep >= 0) Platform::ThreadPool::Run([keep] { ::close(keep); });
    if (ec) {
      Fail(ec.message());
      co_return;
    }
    Succeed();
  }
}

}  // namespace SorvaHybrid
