/*
 * Builds a request step by step, hands it to the shared engine and lets callers read the result
 * afterwards. Handles are copies that share one Impl, whose transfer holds the settings; the
 * setters change it until Send raises the sent flag and are ignored or refused from then on. The
 * completion call writes a separately shared Outcome and sets done last. The readers of result,
 * error, status and body test done first, so they give either a neutral answer or the finished
 * one.
 */
#include "platform/net/HttpRequest.h"

#include <atomic>

#include "platform/engine/ThreadPool.h"
#include "platform/net/HttpEngine.h"

namespace Platform {
namespace {

// Gives error() and text() something to refer to before the request is done, since both return
// references.
const std::string kEmpty;

// Written once by the I/O thread before `done` is set.
struct Outcome {
  std::atomic<bool> done{false};
  NetDetail::TransferOutcome outcome;
  NetDetail::Body body;
};

}  // namespace

struct HttpRequest::Impl {
  std::shared_ptr<NetDetail::Transfer> transfer = std::make_shared<NetDetail::Transfer>();
  // Shared with the completion lambda in Send, so an outcome can still be delivered after the Impl
  // is gone.
  std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
  std::atomic<bool> sent{false};
  std::function<void(const HttpRequest&)> onCompleted;

  ~Impl() {
    if (sent && !outcome->done.load()) HttpEngine::Abort(transfer);
  }
};

HttpRequest::HttpRequest(std::shared_ptr<Impl> impl) : _impl(std::move(impl)) {}

HttpRequest HttpRequest::Get(std::string url) {
  auto impl = std::make_shared<Impl>();
  impl->transfer->url = std::move(url);
  impl->transfer->allowFile = true;
  return HttpRequest(std::move(impl));
}

HttpRequest HttpRequest::Post(std::string url, const WebForm& form) {
  return Post(std::move(url), form.Encode(), "application/x-www-form-urlencoded");
}

HttpRequest HttpRequest::Post(std::string url, std::string body, std::string contentType) {
  auto impl = std::make_shared<Impl>();
  impl->transfer->url = std::move(url);
  impl->transfer->post = true;
  impl->transfer->body = std::move(body);
  HttpRequest request(std::move(impl));
  request.SetRequestHeader("Content-Type", contentType);
  return request;
}

bool HttpRequest::SetRequestHeader(const std::string& name, const std::string& value) {
  if (_impl->sent) return false;
  return NetDetail::PutHeader(_impl->transfer->headers, name, value);
}

void HttpRequest::SetTimeout(int seconds) {
  if (!_impl->sent) _impl->transfer->timeoutSeconds = seconds > 0 ? seconds : 0;
}

void HttpRequest::SetMaxRecvSpeed(int64_t bytesPerSecond) {
  if (!_impl->sent) _impl->transfer->maxRecvSpeed = bytesPerSecond > 0 ? bytesPerSecond : 0;
}

void HttpRequest::SetStallLimit(int64_t bytesPerSecond, int seconds) {
  if (_impl->sent) return;
  // Both parts are needed: (1024, 0) is stored as 0 and 0, which turns the limit off.
  const bool on = bytesPerSecond > 0 && seconds > 0;
  _impl->transfer->stallBytesPerSecond = on ? bytesPerSecond : 0;
  _impl->transfer->stallSeconds = on ? seconds : 0;
}

void HttpRequest::OnCompleted(std::function<void(const HttpRequest&)> callback) {
  if (!_impl->sent) _impl->onCompleted = std::move(callback);
}

void HttpRequest::SetMaxBodySize(uint64_t bytes) {
  if (!_impl->sent) _impl->transfer->maxBodySize = bytes;
}

void HttpRequest::KeepBodyAsBytes() {
  if (!_impl->sent) _impl->transfer->bytesBody = true;
}

bool HttpRequest::Send() {
  // The exchange lets just one of several calls through, and from here on the setters leave the
  // transfer alone.
  if (_impl->sent.exchange(true)) return false;
  auto& t = *_impl->transfer;
  std::string error;
  bool fileAllowed = t.allowFile && !t.post;
  if (!HttpEngine::CheckUrl(t.url, fileAllowed, &error)) {
    // The engine never gets this transfer, so the calling thread fills in the outcome itself and
    // no callback runs.
    _impl->outcome->outcome = {HttpResult::ConnectionError, error, 0, false};
    _impl->outcome->done.store(true);
    return false;
  }
  std::shared_ptr<Outcome> out = _impl->outcome;
  // Weak: the engine must not keep a request alive that every caller dropped.
  std::weak_ptr<Impl> weak = _impl;
  // The callback is copied here, so it has to be set before Send. done is set before the pool task
  // is queued, so the callback finds the results readable, and the locked Impl inside the task
  // keeps the request alive until it has run.
  t.onDone = [out, weak, callback = _impl->onCompleted](NetDetail::TransferOutcome o, NetDetail::Body body) {
    out->outcome = std::move(o);
    out->body = std::move(body);
    out->done.store(true);
    if (!callback) return;
    if (auto impl = weak.lock()) ThreadPool::Run([impl, callback] { callback(HttpRequest(impl)); });
  };
  HttpEngine::Start(_impl->transfer);
  return true;
}

void HttpRequest::Abort() const {
  // Before Send the flag alone is enough: the engine finishes the request as
  // aborted as soon as it is handed over.
  _impl->transfer->abortRequested.store(true);
  if (_impl->sent.load()) HttpEngine::Abort(_impl->transfer);
}

bool HttpRequest::isDone() const { return _impl->outcome->done.load(); }

HttpResult HttpRequest::result() const {
  return isDone() ? _impl->outcome->outcome.result : HttpResult::InProgress;
}

const std::string& HttpRequest::error() const { return isDone() ? _impl->outcome->outcome.error : kEmpty; }

long HttpRequest::responseCode() const { return isDone() ? _impl->outcome->outcome.status : 0; }

const std::string& HttpRequest::text() const { return isDone() ? _impl->outcome->body.text : kEmpty; }

std::vector<uint8_t> HttpRequest::TakeBytes() {
  return isDone() ? std::move(_impl->outcome->body.bytes) : std::vector<uint8_t>();
}

// Not gated by isDone, so progress can be polled while the body arrives.
uint64_t HttpRequest::downloadedBytes() const { return _impl->transfer->received.load(); }

int64_t HttpRequest::expectedBytes() const { return _impl->transfer->expected.load(); }

}  // namespace Platform
