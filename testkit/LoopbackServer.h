#pragma once
// A real HTTP (or HTTPS) server on 127.0.0.1 and an ephemeral port, for tests
// and benchmarks. Routes are scripted per path (any method); every request is
// logged. Unknown paths answer 404. Handlers run on the server's own threads
// (up to 64 at once), so stalled or held requests never block the others.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Testkit {

struct LoopbackCert;

struct LoopbackRoute {
  int status = 200;
  std::string body{};
  std::string contentType = "application/octet-stream";
  std::vector<std::pair<std::string, std::string>> headers{};
  int delayMs = 0;         // pause before answering
  size_t dripBytes = 0;    // slow drip: the body goes out dripBytes at a time,
  int dripIntervalMs = 0;  // with this pause before each piece
  bool stall = false;      // never answers until ReleaseStalls() or the server stops
  bool hold = false;       // waits at the gate until OpenGate()
  bool gzip = false;       // body gzip-compressed (Content-Encoding: gzip) when the request accepts gzip
  std::string redirectTo{};  // Location header; status 302 unless a 3xx is given
  uint64_t generatedSize = 0;  // instead of `body`: LoopbackServer::GeneratedBody(generatedSize), made on the fly
  bool chunked = false;        // chunked transfer coding, no Content-Length
};

struct LoggedRequest {
  std::string method;
  std::string path;    // without the query
  std::string target;  // as sent, with the query
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::pair<std::string, std::string>> params;  // query and form fields as the server decoded them
  int remotePort = -1;  // tells connections apart

  std::string Header(const std::string& name) const;  // case-insensitive; "" when absent
};

class LoopbackServer {
 public:
  // Plain HTTP; with a certificate, HTTPS.
  LoopbackServer();
  explicit LoopbackServer(const LoopbackCert& cert);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  bool Running() const;
  int Port() const;
  std::string BaseUrl() const;                  // "http://127.0.0.1:<port>" (https with a certificate)
  std::string Url(const std::string& path) const;  // BaseUrl() + path

  void Route(const std::string& path, LoopbackRoute route);

  std::vector<LoggedRequest> Requests() const;
  size_t Count(const std::string& path) const;
  // Responses on this path whose body the client broke off (it closed the
  // connection while the server was still writing, e.g. an abort seen
  // during a slow drip).
  int ClosedByClient(const std::string& path) const;
  // Body bytes written to clients on this path so far (a slow drip counts up
  // piece by piece).
  uint64_t SentBytes(const std::string& path) const;
  int InFlight() const;     // handlers running now
  int MaxInFlight() const;  // most handlers ever running at once
  // Blocks until at least `count` handlers are running; false after a
  // generous safety bound, so a broken test fails instead of hanging.
  bool WaitForInFlight(int count) const;

  void OpenGate();
  void ReleaseStalls();
  void Stop();

  // Deterministic body bytes: byte i is i % 251.
  static std::string GeneratedBody(uint64_t size);

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

// Gzip (RFC 1952) of the data, for routes and checks.
std::string LoopbackGzip(const std::string& data);

}  // namespace Testkit
