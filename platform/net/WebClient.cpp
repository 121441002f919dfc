#include "platform/net/WebClient.h"

#include <algorithm>
#include <atomic>

#include "platform/engine/MainThread.h"
#include "platform/net/HttpEngine.h"

namespace Platform {

// One started download. Kept alive by its transfer until the completion has
// been handed to the main thread, then by the queued event; it is released on
// the main thread, so handler captures are never destroyed on the I/O thread.
struct WebClient::Download {
  std::weak_ptr<NetDetail::Transfer> transfer;
  ProgressHandler progress;
  CompletedHandler completed;
  std::weak_ptr<const void> owner;
  bool hasOwner = false;
  std::string address;
  std::string filePath;
  std::atomic<bool> progressQueued{false};
  std::atomic<uint64_t> received{0};
  std::atomic<int64_t> expected{-1};
  bool delivered = false;  // main thread only

  bool OwnerGone() const { return hasOwner && owner.expired(); }
};

WebClient::WebClient() = default;
WebClient::~WebClient() = default;

bool WebClient::SetHeader(const std::string& name, const std::string& value) {
  return NetDetail::PutHeader(_headers, name, value);
}

void WebClient::SetOwner(std::weak_ptr<const void> owner) {
  _owner = std::move(owner);
  _hasOwner = true;
}

void WebClient::SetMaxBodySize(uint64_t bytes) { _maxBodySize = bytes; }

void WebClient::SetKeepAtMost(uint64_t bytes) { _keepAtMost = bytes; }

bool WebClient::DownloadStringAsync(const std::string& url) { return Begin(url, {}, DownloadStringCompleted); }

bool WebClient::DownloadDataAsync(const std::string& url) { return Begin(url, {}, DownloadDataCompleted); }

bool WebClient::DownloadFileAsync(const std::string& url, const std::string& filePath) {
  if (filePath.empty()) {
    _lastError = "No destination file";
    return false;
  }
  return Begin(url, filePath, DownloadFileCompleted);
}

bool WebClient::Begin(const std::string& url, const std::string& filePath, const CompletedHandler& done) {
  if (!HttpEngine::CheckUrl(url, false, &_lastError)) return false;
  _lastError.clear();

  auto d = std::make_shared<Download>();
  d->progress = DownloadProgressChanged;
  d->completed = done;
  d->owner = _owner;
  d->hasOwner = _hasOwner;
  d->address = url;
  d->filePath = filePath;

  auto t = std::make_shared<NetDetail::Transfer>();
  t->url = url;
  t->headers = _headers;
  t->maxBodySize = _maxBodySize;
  t->keepAtMost = filePath.empty() ? _keepAtMost : 0;
  t->filePath = filePath;
  d->transfer = t;

  std::weak_ptr<Download> weak = d;
  NetDetail::Transfer* raw = t.get();  // the hooks live inside *raw
  t->onProgress = [weak, raw] {
    auto self = weak.lock();
    if (!self || !self->progress) return;
    self->received.store(raw->received.load());
    self->expected.store(raw->expected.load());
    if (self->progressQueued.exchange(true)) return;
    MainThread::Post([self] {
      self->progressQueued.store(false);
      if (self->delivered || self->OwnerGone()) return;
      DownloadProgressChangedEventArgs a;
      a.BytesReceived = self->received.load();
      a.TotalBytesToReceive = self->expected.load();
      if (a.TotalBytesToReceive > 0) {
        a.ProgressPercentage = static_cast<int>(
            std::min<uint64_t>(100, a.BytesReceived * 100 / static_cast<uint64_t>(a.TotalBytesToReceive)));
      }
      a.Address = self->address;
      self->progress(a);
    });
  };
  t->onDone = [d](NetDetail::TransferOutcome o, NetDetail::Body body) mutable {
    MainThread::Post([self = std::move(d), o = std::move(o), body = std::move(body)]() mutable {
      self->delivered = true;
      if (self->OwnerGone() || !self->completed) return;
      DownloadCompletedEventArgs a;
      a.Cancelled = o.aborted;
      a.Code = o.result;
      a.StatusCode = o.status;
      if (o.result != HttpResult::Success) {
        a.Error = o.error;
      } else {
        a.Result = std::move(body.text);
        a.HasBody = o.status != 204 && o.status != 304;
      }
      a.Address = self->address;
      a.FilePath = self->filePath;
      self->completed(a);
    });
  };

  std::erase_if(_downloads, [](const std::weak_ptr<Download>& w) { return w.expired(); });
  _downloads.push_back(d);
  HttpEngine::Start(std::move(t));
  return true;
}

void WebClient::CancelAsync() {
  for (auto& w : _downloads) {
    if (auto d = w.lock()) HttpEngine::Abort(d->transfer.lock());
  }
}

bool WebClient::IsBusy() const {
  return std::any_of(_downloads.begin(), _downloads.end(), [](const std::weak_ptr<Download>& w) {
    auto d = w.lock();
    return d && !d->delivered;
  });
}

}  // namespace Platform
