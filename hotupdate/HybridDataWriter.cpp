#include "hotupdate/HybridDataWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "base/Format.h"
#include "base/MD5Helper.h"
#include "platform/engine/FileUtil.h"
#include "platform/engine/ThreadPool.h"

namespace SorvaHybrid {
namespace {
// Writes and fsyncs the whole buffer to the open file; throws on any
// failure. `written` runs once every byte is in the file, before the sync.
void WriteAll(int fd, const SorvaHot::Bytes& data, const std::function<void()>& written) {
  size_t off = 0;
  while (off < data.size()) {
    ssize_t n = ::write(fd, data.data() + off, data.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::strerror(errno));
    }
    off += static_cast<size_t>(n);
  }
  written();
  if (::fsync(fd) != 0) throw std::runtime_error(std::strerror(errno));
}

// Makes a rename in `folder` durable.
void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}
}  // namespace

HybridDataWriter::HybridDataWriter(std::string localPath, DataBuffer data, int retryCount, float timeout,
                                   bool checkInput)
    : HybridDataOperator(retryCount, timeout, checkInput), _localPath(std::move(localPath)), _data(std::move(data)) {
  if (!_data) return;
  if (_data->size() <= (1u << 20)) {
    _dataMD5 = SorvaHot::MD5Helper::Bytes2MD5(*_data);
  } else {
    // Hashing 64 MiB costs a long frame; the hash is only compared after the
    // write, so it is taken on a pool thread meanwhile.
    _hashTask = Platform::ThreadPool::Run([data = _data] { return SorvaHot::MD5Helper::Bytes2MD5(*data); });
  }
}

const std::optional<std::string>& HybridDataWriter::DataMD5() {
  if (_hashTask.Valid()) {
    while (!_hashTask.IsCompleted()) std::this_thread::yield();
    _dataMD5 = _hashTask.IsFaulted() ? std::string() : _hashTask.Result();
    _hashTask = {};
  }
  return _dataMD5;
}

void HybridDataWriter::DoCheckInput() {
  HybridDataOperator::DoCheckInput();
  CheckFail(_localPath.empty(), "Save to " + _localPath + " failed localPath is null or empty");
  CheckFail(!_data || _data->empty(), "Save to " + _localPath + " failed data is null or empty");
  // A hash still being taken cannot have failed: hashing memory has no
  // failure of its own.
  CheckFail(_data && !_hashTask.Valid() && (!_dataMD5 || _dataMD5->empty()),
            SorvaHot::Format("Save to {0} failed data md5 is invalid data length = {1}", _localPath,
                             _data ? _data->size() : 0));
}

Platform::Routine HybridDataWriter::OperationAction() {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The new bytes go to a temporary file beside the target, are synced and
  // checked, and then renamed over the target: a kill at any moment leaves
  // the old file or the new one, never a torn one. Only what a rename cannot
  // replace (a folder) is removed first.
  const auto status = fs::symlink_status(_localPath, ec);
  if (fs::is_directory(status)) {
    fs::remove(_localPath, ec);
    if (ec) {
      Fail("Save to " + _localPath + " failed could not remove existing: " + ec.message());
      co_return;
    }
  }
  const fs::path folder = fs::path(_localPath).parent_path();
  if (!folder.empty() && !fs::is_directory(folder, ec)) {
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
      // Nothing another attempt could change: end the operation.
      Fail("Save to " + _localPath + " failed could not create folder: " + (ec ? ec.message() : "not a folder"));
      co_return;
    }
  }
  if (!_data) co_return;
  Platform::FileUtil::RemoveStaleTemporaries(_localPath);
  // The temporary stays locked until it is renamed or removed, so no
  // cleaner (of this process or another) takes it for a dead writer's.
  auto temporary = std::make_shared<Platform::FileUtil::LockedTemporary>(
      Platform::FileUtil::LockedTemporary::Create(_localPath));
  if (!temporary->Valid()) co_return;
  // Set by the task when it has written, or by the attempt when it gives up.
  auto abandoned = std::make_shared<std::atomic<bool>>(false);
  // The file's hash is taken from the page cache while the sync waits on
  // the disk, instead of after it: the task hands back that hashing task.
  auto task = Platform::ThreadPool::Run([temporary, data = _data, abandoned]() {
    Platform::Task<std::string> fileHash;
    try {
      WriteAll(temporary->Fd(), *data, [&] {
        fileHash = Platform::ThreadPool::Run(
            [path = temporary->Path()] { return SorvaHot::MD5Helper::File2MD5(path).value_or(""); });
      });
    } catch (...) {
      temporary->Discard();
      throw;
    }
    // Whichever of the task and a main thread that gave up comes second
    // drops the file.
    if (abandoned->exchange(true)) temporary->Discard();
    return fileHash;
  });
  const float deadline = Deadline();
  auto written = [task, deadline] { return task.IsCompleted() || Now() > deadline; };
  co_await Platform::WaitUntil(written);
  bool placed = false;
  if (task.IsCompleted() && !task.IsFaulted()) {
    auto fileHash = task.Result();
    co_await fileHash;
    const std::string md5 = fileHash.IsFaulted() ? std::string() : fileHash.Result();
    if (_hashTask.Valid()) {
      auto hashed = _hashTask;
      co_await hashed;
    }
    const auto& expected = DataMD5();
    if (!md5.empty() && expected && md5 == *expected) {
      // Replacing a large file frees its blocks on the spot (about 60 ms for
      // 64 MiB); an open descriptor keeps them until it is closed on a pool
      // thread, together with the sync of the folder.
      const int keep = fs::is_regular_file(fs::symlink_status(_localPath, ec))
                           ? ::open(_localPath.c_str(), O_RDONLY | O_CLOEXEC)
                           : -1;
      placed = temporary->RenameOver(_localPath);
      auto synced = Platform::ThreadPool::Run([keep, folder = folder.string(), placed] {
        if (keep >= 0) ::close(keep);
        if (placed) SyncFolder(folder);
      });
      co_await synced;
      if (placed) Succeed();
    }
  }
  if (!task.IsCompleted()) {
    if (abandoned->exchange(true)) Platform::ThreadPool::Run([temporary] { temporary->Discard(); });
  } else if (!placed) {
    Platform::ThreadPool::Run([temporary] { temporary->Discard(); });
  }
  SafeDispose(task);
}

}  // namespace SorvaHybrid
