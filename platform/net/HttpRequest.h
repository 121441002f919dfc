#pragma once
// The request client: one GET or form POST, polled from frame-stepped
// routines. Configure, Send(), then poll isDone() once per frame; the body and
// outcome are readable once it is done. Abort() may be called from any thread.
// The handle is cheap to copy and shares one request; when the last copy goes
// away a request still running is aborted. Accepts absolute http and https
// URLs, and file:// URLs for reading the package folder. HTTPS keeps libcurl's
// normal certificate and host-name checks; nothing turns them off.
// Redirects are followed (never into file://).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/HttpResult.h"
#include "platform/net/WebForm.h"

namespace Platform {

class HttpRequest {
 public:
  static HttpRequest Get(std::string url);
  // application/x-www-form-urlencoded, fields in the form's order.
  static HttpRequest Post(std::string url, const WebForm& form);
  static HttpRequest Post(std::string url, std::string body, std::string contentType);

  // Before Send. Content-Type and Accept are the usual ones; a name or value
  // that could break the header block is refused (false).
  bool SetRequestHeader(const std::string& name, const std::string& value);
  void SetTimeout(int seconds);                  // whole seconds for the whole request; 0 = none
  // Holds the body's rate at the cap over any second (to within a piece of
  // about a fiftieth of it, 1 KiB at least), not only on average. 0 = no cap.
  void SetMaxRecvSpeed(int64_t bytesPerSecond);
  // Ends a stalled request ("Request timeout"): fewer than `bytesPerSecond`
  // bytes a second for `seconds` seconds on end, or a connection not made
  // within `seconds`. Time the rate cap holds the body back is not counted.
  // Unlike SetTimeout it leaves a slow but moving transfer alone. 0 = none.
  void SetStallLimit(int64_t bytesPerSecond, int seconds);
  void SetMaxBodySize(uint64_t bytes);           // larger bodies end in DataProcessingError; 0 = no cap
  // Before Send: the body is received as a byte array, which TakeBytes hands
  // over without a copy; text() then stays empty.
  void KeepBodyAsBytes();
  // Before Send: called once on a pool thread when the request is done (any
  // outcome, aborts included), with a handle to it; not called when Send
  // returns false, nor when every handle to the request is already gone.
  void OnCompleted(std::function<void(const HttpRequest&)> callback);

  // Starts the request and returns at once. A URL that is not acceptable
  // finishes the request on the spot (ConnectionError, error() says why) and
  // returns false; so does a second Send.
  bool Send();
  void Abort() const;

  bool isDone() const;
  HttpResult result() const;
  // Empty until done and on success.
  const std::string& error() const;
  long responseCode() const;
  // The whole body, valid once done (also for error statuses).
  const std::string& text() const;
  // With KeepBodyAsBytes, once done: the whole body, moved out to the caller
  // (a second call gives an empty array). Main thread or one reader only.
  std::vector<uint8_t> TakeBytes();
  uint64_t downloadedBytes() const;
  // The Content-Length of the response being received; -1 while unknown.
  int64_t expectedBytes() const;

 private:
  struct Impl;
  explicit HttpRequest(std::shared_ptr<Impl> impl);
  std::shared_ptr<Impl> _impl;
};

}  // namespace Platform
