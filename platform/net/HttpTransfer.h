#pragma once
// Internal to platform/net: one transfer as the clients hand it to the I/O
// thread. The request spec is fixed before HttpEngine::Start and then read only
// by the I/O thread; the atomics may be read from any thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/HttpResult.h"

namespace Platform::NetDetail {

struct TransferOutcome {
  HttpResult result = HttpResult::InProgress;
  std::string error;  // empty on success
  long status = 0;    // HTTP status of the final response, 0 when none
  bool aborted = false;
};

// A memory body: text, or bytes when the transfer asked for them.
struct Body {
  std::string text;
  std::vector<uint8_t> bytes;
};

struct Transfer {
  std::string url;
  bool post = false;
  std::string body;  // POST body
  std::vector<std::pair<std::string, std::string>> headers;
  long timeoutSeconds = 0;  // 0: none
  int64_t maxRecvSpeed = 0;  // bytes per second, 0: no cap
  int64_t stallBytesPerSecond = 0;  // with stallSeconds: the low-speed limit, 0: none
  long stallSeconds = 0;
  uint64_t maxBodySize = 0;  // 0: no cap
  uint64_t keepAtMost = 0;   // memory transfers: keep only this much of the body, drop the rest; 0: all
  std::string filePath;      // non-empty: the body goes into this file, not memory
  bool allowFile = false;    // file:// accepted (request client only)
  bool bytesBody = false;    // memory transfers: the body goes into Body::bytes

  std::atomic<bool> abortRequested{false};
  std::atomic<uint64_t> received{0};
  std::atomic<int64_t> expected{-1};  // Content-Length of the final response, -1 unknown

  // Called on the I/O thread: after each piece of body, and once at the end
  // with the outcome and (memory transfers) the body.
  std::function<void()> onProgress;
  std::function<void(TransferOutcome, Body)> onDone;
};

// Sets (or replaces, names compared without case) a header in the list; false
// for a name or value that could break the request's header block.
bool PutHeader(std::vector<std::pair<std::string, std::string>>& headers, const std::string& name,
               const std::string& value);

}  // namespace Platform::NetDetail
