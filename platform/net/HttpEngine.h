#pragma once
// The process's one HTTP engine: a libcurl multi handle driven by one I/O
// thread, shared by HttpRequest and WebClient. Started on first use; at
// process exit the thread is stopped and joined (running transfers are dropped
// without completing) and the engine object itself is left allocated on
// purpose, so late callers from static destructors never touch freed state.
#include <memory>
#include <string>

#include "platform/net/HttpTransfer.h"

namespace Platform {

class HttpEngine {
 public:
  static constexpr int kDefaultMaxConnectionsPerHost = 2;

  // Process-wide cap on simultaneous connections to one host and port; more
  // requests to that server wait for a free connection. Values below 1 are
  // ignored (returns false). Any thread.
  static bool SetMaxConnectionsPerHost(int connections);
  static int MaxConnectionsPerHost();

  // True for an absolute http or https URL (and file when allowFile). On
  // false, *error says why; the URL itself is never put into the text.
  static bool CheckUrl(const std::string& url, bool allowFile, std::string* error);

  // For the clients: run a transfer; its onDone is called exactly once unless
  // the process is exiting. Abort is safe from any thread, at any time.
  static void Start(std::shared_ptr<NetDetail::Transfer> transfer);
  static void Abort(const std::shared_ptr<NetDetail::Transfer>& transfer);
};

}  // namespace Platform
