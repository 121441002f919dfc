#include "hotupdate/HybridDataReader.h"

#include <cctype>
#include <cmath>

#include "base/MD5Helper.h"
#include "base/TrailingMD5.h"
#include "platform/engine/Application.h"
#include "platform/engine/FileUtil.h"
#include "platform/engine/MainThread.h"
#include "platform/engine/ThreadPool.h"
#include "platform/net/HttpRequest.h"

namespace SorvaHybrid {
namespace {
// A capped transfer slower than this over a whole timeout has stalled.
constexpr int64_t kStallBytesPerSecond = 1024;
// Below this, hashing inline costs less than a frame.
constexpr size_t kInlineHashBytes = 1 << 20;


std::string PackageUrl(const std::string& relativePath) {
  std::string base = Platform::Application::streamingAssetsPath();
  std::string path = base + "/" + relativePath;
  if (path.find("://") != std::string::npos) return path;
  // libcurl percent-decodes file URLs: escape what is not a plain path byte.
  std::string url = "file://";
  static const char* kHex = "0123456789ABCDEF";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~' || c == '@') {
      url.push_back(static_cast<char>(c));
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}
}  // namespace

Platform::Routine AwaitRequest(Platform::HttpRequest request) {
  auto done = [request] { return request.isDone(); };
  co_await Platform::WaitUntil(done);
}

DataBuffer NewDataBuffer(SorvaHot::Bytes bytes) {
  return DataBuffer(new SorvaHot::Bytes(std::move(bytes)), [](SorvaHot::Bytes* b) {
    if (b->size() > kInlineHashBytes && Platform::MainThread::IsMainThread()) {
      Platform::ThreadPool::Run([b] { delete b; });
    } else {
      delete b;
    }
  });
}

int RequestTimeoutSeconds(float timeout) { return static_cast<int>(timeout + 0.5f); }

Platform::Routine HashBuffer(DataBuffer data, std::shared_ptr<std::string> out) {
  if (!data) {
    out->clear();
    co_return;
  }
  if (data->size() <= kInlineHashBytes) {
    *out = SorvaHot::MD5Helper::Bytes2MD5(*data);
    co_return;
  }
  auto task = Platform::ThreadPool::Run([data] { return SorvaHot::MD5Helper::Bytes2MD5(*data); });
  co_await task;
  *out = task.IsFaulted() ? std::string() : task.Result();
}

Platform::Routine HashFile(std::string path, std::shared_ptr<std::string> out) {
  auto task = Platform::ThreadPool::Run([path] { return SorvaHot::MD5Helper::File2MD5(path).value_or(""); });
  co_await task;
  *out = task.IsFaulted() ? std::string() : task.Result();
}

HybridDataReader::HybridDataReader(std::string pathToFile, std::string dataMD5, int retryCount, float timeout,
                                   bool checkInput)
    : HybridDataOperator(retryCount, timeout, checkInput),
      _pathToFile(std::move(pathToFile)),
      _dataMD5(std::move(dataMD5)) {}

void HybridDataReader::DoCheckInput() {
  HybridDataOperator::DoCheckInput();
  CheckFail(_pathToFile.empty(), "Read data failed path to file is null or empty");
}

Platform::Routine HybridDataReader::OperationAction() {
  _loadedMD5.reset();
  co_await DoLoadFile();
  if (!Finish() && _data) {
    if (_dataMD5.empty()) {
      Succeed();
    } else {
      auto md5 = std::make_shared<std::string>();
      if (_loadedMD5)
        *md5 = *_loadedMD5;
      else
        co_await HashBuffer(_data, md5);
      // Exact comparison: a hash that differs only in letter case is rejected.
      if (!md5->empty() && *md5 == _dataMD5) Succeed();
    }
  }
  if (!Success()) _data.reset();
}

// ---- web ----

HybridWebDataReader::HybridWebDataReader(std::string pathToFile, std::string dataMD5, int retryCount, float timeout,
                                         bool checkInput, uint64_t maxBodySize)
    : HybridDataReader(std::move(pathToFile), std::move(dataMD5), retryCount, timeout, checkInput),
      _maxBodySize(maxBodySize) {}

Platform::Routine HybridWebDataReader::DoLoadFile() {
  auto request = Platform::HttpRequest::Get(PathToFile());
  request.SetTimeout(RequestTimeoutSeconds(Timeout()));
  request.SetMaxBodySize(_maxBodySize);
  // The body is received into the buffer that becomes Data: a large one is
  // never copied on the main thread.
  request.KeepBodyAsBytes();
  request.Send();
  _inFlight = request;
  co_await AwaitRequest(request);
  while (request.result() == Platform::HttpResult::InProgress && Now() < Deadline())
    co_await Platform::WaitForSeconds(_WAIT_DELTA);
  if (request.result() == Platform::HttpResult::Success) _data = NewDataBuffer(request.TakeBytes());
  _inFlight.reset();
  SafeDispose(request, [&] { request.Abort(); });
}

std::optional<HybridDataOperator::Transferred> HybridWebDataReader::Transfer() const {
  if (!_inFlight) return std::nullopt;
  return Transferred{_inFlight->downloadedBytes(), _inFlight->expectedBytes()};
}

// ---- in package ----

HybridInpackDataReader::HybridInpackDataReader(std::string relativePath, std::string dataMD5, int retryCount,
                                               float timeout, bool checkInput)
    : HybridDataReader(PackageUrl(relativePath), std::move(dataMD5), retryCount, timeout, checkInput),
      _relativePath(std::move(relativePath)) {}

Platform::Routine HybridInpackDataReader::DoLoadFile() {
  HybridWebDataReader nested(PathToFile(), DataMD5(), 1, Timeout(), CheckInput());
  co_await nested.Operation();
  if (nested.Success()) _data = nested.Data();
}

// ---- local ----

HybridLocalDataReader::HybridLocalDataReader(std::string pathToFile, std::string dataMD5, int retryCount,
                                             float timeout, bool checkInput)
    : HybridDataReader(std::move(pathToFile), std::move(dataMD5), retryCount, timeout, checkInput) {}

Platform::Routine HybridLocalDataReader::DoLoadFile() {
  struct Loaded {
    DataBuffer data;
    std::optional<std::string> md5;
  };
  // The file goes straight into the buffer; when a hash is expected it is
  // taken as the file is read: piece by piece while in cache for a small
  // file, on a thread of its own a little behind the reading for a large
  // one, instead of in a second pass over tens of MiB.
  auto task = Platform::ThreadPool::Run([path = PathToFile(), hash = !DataMD5().empty()]() -> Loaded {
    std::optional<SorvaHot::MD5Helper::Stream> md5;
    std::unique_ptr<SorvaHot::TrailingMD5> trailing;
    bool moved = false;  // the buffer moved under the hash: hash it afterwards
    auto onPiece = [&](const SorvaHot::Bytes& buffer, size_t from) {
      if (!hash || moved) return;
      if (!md5 && !trailing) {
        if (buffer.capacity() > kInlineHashBytes)
          trailing = std::make_unique<SorvaHot::TrailingMD5>(buffer.data());
        else
          md5.emplace();
      }
      if (trailing)
        trailing->Publish(buffer.size());
      else
        md5->Update(std::span(buffer).subspan(from));
    };
    auto beforeMove = [&] {
      trailing.reset();
      md5.reset();
      moved = true;
    };
    auto bytes = Platform::FileUtil::ReadAllBytes(path, onPiece, beforeMove);
    if (!bytes) throw std::runtime_error("cannot read " + path);
    Loaded loaded;
    if (hash) {
      if (trailing)
        loaded.md5 = trailing->Collect(bytes->size()).Finish();
      else if (md5)
        loaded.md5 = md5->Finish();
      else
        loaded.md5 = SorvaHot::MD5Helper::Bytes2MD5(*bytes);
    }
    loaded.data = NewDataBuffer(std::move(*bytes));
    return loaded;
  });
  const float deadline = Deadline();
  auto read = [task, deadline] { return task.IsCompleted() || Now() > deadline; };
  co_await Platform::WaitUntil(read);
  if (task.IsCompleted() && !task.IsFaulted()) {
    _data = task.Result().data;
    _loadedMD5 = task.Result().md5;
  }
  SafeDispose(task);
}

// ---- speed limited ----

HybridWebDataReaderLimitSpeed::HybridWebDataReaderLimitSpeed(std::string pathToFile, std::string dataMD5,
                                                             int retryCount, float timeout, bool checkInput,
                                                             int maxBytesPerSecond)
    : HybridDataReader(std::move(pathToFile), std::move(dataMD5), retryCount, timeout, checkInput),
      _maxBytesPerSecond(maxBytesPerSecond),
      _exceedBytesToSecond(maxBytesPerSecond > 0 ? 0.2f / static_cast<float>(maxBytesPerSecond) : 0.0f) {}

float HybridWebDataReaderLimitSpeed::ExtraWait(int64_t received, int maxBytesPerSecond) {
  if (maxBytesPerSecond <= 0) return 0;
  // 32-bit arithmetic, as the rate is defined.
  const int32_t rate = static_cast<int32_t>(static_cast<uint32_t>(received) * 5u);
  if (rate <= maxBytesPerSecond) return 0;
  return (0.2f / static_cast<float>(maxBytesPerSecond)) * static_cast<float>(rate - maxBytesPerSecond);
}

Platform::Routine HybridWebDataReaderLimitSpeed::DoLoadFile() {
  auto request = Platform::HttpRequest::Get(PathToFile());
  // The client caps the rate itself, so a burst between two polls cannot
  // exceed the cap. A capped transfer may rightly outlast the timeout (4 MiB/s
  // for 30 s is 120 MiB), so the timeout bounds stalls, not the whole body.
  request.SetStallLimit(kStallBytesPerSecond, RequestTimeoutSeconds(Timeout()));
  if (_maxBytesPerSecond > 0) request.SetMaxRecvSpeed(_maxBytesPerSecond);
  request.KeepBodyAsBytes();
  _lastDownloadedBytes = 0;
  request.Send();
  for (;;) {
    if (request.isDone()) {
      if (request.result() == Platform::HttpResult::Success) {
        _data = NewDataBuffer(request.TakeBytes());
      } else {
        (void)request.error();
      }
      SafeDispose(request, [&] { request.Abort(); });
      co_return;
    }
    co_await Platform::WaitForSeconds(_WAIT_DELTA);
    const uint64_t now = request.downloadedBytes();
    const float extra = ExtraWait(static_cast<int64_t>(now - _lastDownloadedBytes), _maxBytesPerSecond);
    _lastDownloadedBytes = now;
    if (extra > 0) co_await Platform::WaitForSeconds(extra);
  }
}

}  // namespace SorvaHybrid
