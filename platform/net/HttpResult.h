#pragma once
// Outcome of one HTTP transfer, shared by the request client and the web client.

namespace Platform {

enum class HttpResult {
  InProgress = 0,
  Success = 1,
  ConnectionError = 2,      // could not connect, TLS refused, timeout, abort, transport failure
  ProtocolError = 3,        // the server answered with an HTTP status >= 400
  DataProcessingError = 4,  // the body could not be taken (size cap, write failure, bad encoding)
};

}  // namespace Platform
