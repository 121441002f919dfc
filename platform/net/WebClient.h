#pragma once
// The event-driven web client: asynchronous string, bytes and file downloads
// whose progress and completion events arrive on the main thread (through the
// main-thread queue, so they run when the player drains it).
//
// Each download copies the client's handlers, headers and owner when it
// starts, so it outlives the client: releasing a WebClient does not cancel
// what it started. When an owner is set (SetOwner) and has expired by the time
// an event is due, the event is dropped; an owner whose handlers capture
// `this` must set one. CancelAsync aborts this client's running downloads;
// each still completes, with Cancelled set.
// Only absolute http and https URLs are accepted; HTTPS keeps libcurl's normal
// certificate and host-name checks. Progress events are coalesced: at most
// one is queued per download at a time, carrying the latest counts.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/HttpResult.h"

namespace Platform {

struct DownloadProgressChangedEventArgs {
  uint64_t BytesReceived = 0;
  int64_t TotalBytesToReceive = -1;  // -1 when the server did not say
  int ProgressPercentage = 0;        // 0 when the total is unknown
  std::string Address;               // the URL the download was started for
};

struct DownloadCompletedEventArgs {
  bool Cancelled = false;
  std::optional<std::string> Error;  // absent on success
  HttpResult Code = HttpResult::InProgress;
  long StatusCode = 0;
  std::string Result;    // string and bytes downloads: the body (empty on failure)
  // A success whose reply carries a body, though maybe an empty one; a 204
  // or 304 reply carries none at all.
  bool HasBody = false;
  std::string Address;   // the URL the download was started for
  std::string FilePath;  // file downloads: the destination
};

class WebClient {
 public:
  using ProgressHandler = std::function<void(const DownloadProgressChangedEventArgs&)>;
  using CompletedHandler = std::function<void(const DownloadCompletedEventArgs&)>;

  WebClient();
  ~WebClient();
  WebClient(const WebClient&) = delete;
  WebClient& operator=(const WebClient&) = delete;

  ProgressHandler DownloadProgressChanged;
  CompletedHandler DownloadStringCompleted;
  CompletedHandler DownloadDataCompleted;
  CompletedHandler DownloadFileCompleted;

  // Sent with every download started afterwards; false for a name or value
  // that could break the header block.
  bool SetHeader(const std::string& name, const std::string& value);
  void SetOwner(std::weak_ptr<const void> owner);
  void SetMaxBodySize(uint64_t bytes);  // 0 = no cap
  // String and bytes downloads keep only the first `bytes` bytes of the body
  // in Result; the rest is received and dropped. 0 = keep all.
  void SetKeepAtMost(uint64_t bytes);

  // False when the download cannot start (LastError says why); no event then.
  bool DownloadStringAsync(const std::string& url);  // body as UTF-8 text, as received
  bool DownloadDataAsync(const std::string& url);
  // Streams the body into filePath (created or truncated); on failure or
  // cancellation the partial file is removed. A completed file is fsynced.
  bool DownloadFileAsync(const std::string& url, const std::string& filePath);

  void CancelAsync();
  // A download of this client has not delivered its completion yet.
  bool IsBusy() const;
  const std::string& LastError() const { return _lastError; }

 private:
  struct Download;
  bool Begin(const std::string& url, const std::string& filePath, const CompletedHandler& done);

  std::vector<std::pair<std::string, std::string>> _headers;
  std::weak_ptr<const void> _owner;
  bool _hasOwner = false;
  uint64_t _maxBodySize = 0;
  uint64_t _keepAtMost = 0;
  std::string _lastError;
  std::vector<std::weak_ptr<Download>> _downloads;
};

}  // namespace Platform
