#include "testkit/LoopbackServer.h"

#include <httplib.h>
#include <openssl/pem.h>
#include <strings.h>
#include <zlib.h>


#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "devserver/LoopbackServing.h"
#include "testkit/LoopbackCert.h"

namespace Testkit {
namespace {

constexpr size_t kPiece = 1 << 20;
constexpr int kPattern = 251;

const std::string& PatternBuffer() {
  static const std::string buffer = LoopbackServer::GeneratedBody(kPiece + kPattern);
  return buffer;
}

}  // namespace

std::string LoggedRequest::Header(const std::string& name) const {
  for (const auto& [k, v] : headers) {
    if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
  }
  return {};
}

std::string LoopbackGzip(const std::string& data) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&z, data.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return rc == Z_STREAM_END ? out : std::string();
}

std::string LoopbackServer::GeneratedBody(uint64_t size) {
  std::string out(size, '\0');
  for (uint64_t i = 0; i < size; ++i) out[i] = static_cast<char>(i % kPattern);
  return out;
}

struct LoopbackServer::Impl {
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  int port = -1;
  bool tls = false;

  mutable std::mutex mutex;
  mutable std::condition_variable cv;
  std::map<std::string, LoopbackRoute> routes;
  std::vector<LoggedRequest> log;
  std::map<std::string, int> closedByClient;
  std::map<std::string, uint64_t> sentBytes;
  int inFlight = 0;
  int maxInFlight = 0;
  bool gateOpen = false;
  bool stallsReleased = false;
  bool stopping = false;

  explicit Impl(const LoopbackCert* cert) {
    if (cert) {
      tls = true;
      BIO* cb = BIO_new_mem_buf(cert->certPem.data(), static_cast<int>(cert->certPem.size()));
      BIO* kb = BIO_new_mem_buf(cert->keyPem.data(), static_cast<int>(cert->keyPem.size()));
      X509* x = cb ? PEM_read_bio_X509(cb, nullptr, nullptr, nullptr) : nullptr;
      EVP_PKEY* k = kb ? PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr) : nullptr;
      if (x && k) server = std::make_unique<httplib::SSLServer>(x, k);
      X509_free(x);
      EVP_PKEY_free(k);
      BIO_free(cb);
      BIO_free(kb);
    } else {
      server = std::make_unique<httplib::Server>();
    }
    if (!server || !server->is_valid()) return;
    SorvaDev::AnswerAtOnce(*server);
    server->new_task_queue = [] { return new httplib::ThreadPool(64); };
    server->set_keep_alive_max_count(1000000);
    // This also bounds the wait for a new connection's first request: a
    // loaded machine can leave a client's thread unscheduled for over a
    // second, so allow a few. Stop() wakes idle kept-alive connections
    // itself rather than waiting this long for them.
    server->set_keep_alive_timeout(5);
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
    server->Get(".*", handler);
    server->Post(".*", handler);
    server->Put(".*", handler);
    server->Delete(".*", handler);
    port = server->bind_to_any_port("127.0.0.1");
    if (port <= 0) return;
    thread = std::thread([this] { server->listen_after_bind(); });
    for (int i = 0; i < 5000 && !server->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  ~Impl() { Stop(); }

  void Stop() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    cv.notify_all();
    if (server) SorvaDev::StopServing(*server, port);
    if (thread.joinable()) thread.join();
  }

  // False when the server is stopping.
  bool Pause(int ms) {
    std::unique_lock lock(mutex);
    return !cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping; });
  }

  bool WaitFor(const bool& flag) {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return flag || stopping; });
    return !stopping;
  }

  void Handle(const httplib::Request& req, httplib::Response& res) {
    LoggedRequest entry;
    entry.method = req.method;
    entry.path = req.path;
    entry.target = req.target;
    entry.body = req.body;
    entry.remotePort = req.remote_port;
    for (const auto& [k, v] : req.headers) entry.headers.emplace_back(k, v);
    for (const auto& [k, v] : req.params) entry.params.emplace_back(k, v);
    LoopbackRoute route;
    bool found = false;
    {
      std::lock_guard lock(mutex);
      log.push_back(std::move(entry));
      maxInFlight = std::max(maxInFlight, ++inFlight);
      auto it = routes.find(req.path);
      if (it != routes.end()) {
        route = it->second;
        found = true;
      }
    }
    cv.notify_all();
    struct Leave {
      Impl* impl;
      ~Leave() {
        {
          std::lock_guard lock(impl->mutex);
          --impl->inFlight;
        }
        impl->cv.notify_all();
      }
    } leave{this};

    if (!found) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    if (route.stall && !WaitFor(stallsReleased)) return;
    if (route.hold && !WaitFor(gateOpen)) return;
    if (route.delayMs > 0 && !Pause(route.delayMs)) return;

    res.status = route.status;
    if (!route.redirectTo.empty()) {
      if (route.status < 300 || route.status >= 400) res.status = 302;
      res.set_header("Location", route.redirectTo);
    }
    for (const auto& [k, v] : route.headers) res.set_header(k, v);

    auto body = std::make_shared<std::string>(std::move(route.body));
    if (route.gzip && req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos) {
      *body = LoopbackGzip(*body);
      res.set_header("Content-Encoding", "gzip");
    }
    uint64_t generated = route.generatedSize;
    size_t total = generated ? static_cast<size_t>(generated) : body->size();
    if (total == 0) {
      res.set_content("", route.contentType);
      return;
    }
    // A sized provider keeps Content-Length and stops the library from
    // compressing bodies on its own.
    size_t drip = route.dripBytes;
    int interval = route.dripIntervalMs;
    // Writes the next piece at `offset`; false when the server is stopping.
    auto piece = [this, body, generated, drip, interval, path = req.path](size_t offset, size_t length,
                                                                          httplib::DataSink& sink) {
      size_t n = std::min(length, kPiece);
      if (drip > 0) {
        if (interval > 0 && !Pause(interval)) return false;
        n = std::min(n, drip);
      }
      const char* data = generated ? PatternBuffer().data() + offset % kPattern : body->data() + offset;
      if (sink.write(data, n)) {
        std::lock_guard lock(mutex);
        sentBytes[path] += n;
        return true;
      }
      // The client went away before the whole body was sent.
      std::lock_guard lock(mutex);
      if (!stopping) ++closedByClient[path];
      return false;
    };
    if (route.chunked) {
      res.set_chunked_content_provider(route.contentType, [piece, total](size_t offset, httplib::DataSink& sink) {
        if (offset >= total) {
          sink.done();
          return true;
        }
        return piece(offset, total - offset, sink);
      });
      return;
    }
    res.set_content_provider(total, route.contentType, piece);
  }
};

LoopbackServer::LoopbackServer() : _impl(std::make_unique<Impl>(nullptr)) {}
LoopbackServer::LoopbackServer(const LoopbackCert& cert) : _impl(std::make_unique<Impl>(&cert)) {}
LoopbackServer::~LoopbackServer() = default;

bool LoopbackServer::Running() const { return _impl->server && _impl->server->is_running(); }
int LoopbackServer::Port() const { return _impl->port; }

std::string LoopbackServer::BaseUrl() const {
  return std::string(_impl->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(_impl->port);
}

std::string LoopbackServer::Url(const std::string& path) const { return BaseUrl() + path; }

void LoopbackServer::Route(const std::string& path, LoopbackRoute route) {
  std::lock_guard lock(_impl->mutex);
  _impl->routes[path] = std::move(route);
}

std::vector<LoggedRequest> LoopbackServer::Requests() const {
  std::lock_guard lock(_impl->mutex);
  return _impl->log;
}

size_t LoopbackServer::Count(const std::string& path) const {
  std::lock_guard lock(_impl->mutex);
  return std::count_if(_impl->log.begin(), _impl->log.end(), [&](const LoggedRequest& r) { return r.path == path; });
}

int LoopbackServer::ClosedByClient(const std::string& path) const {
  std::lock_guard lock(_impl->mutex);
  auto it = _impl->closedByClient.find(path);
  return it == _impl->closedByClient.end() ? 0 : it->second;
}

uint64_t LoopbackServer::SentBytes(const std::string& path) const {
  std::lock_guard lock(_impl->mutex);
  auto it = _impl->sentBytes.find(path);
  return it == _impl->sentBytes.end() ? 0 : it->second;
}

int LoopbackServer::InFlight() const {
  std::lock_guard lock(_impl->mutex);
  return _impl->inFlight;
}

int LoopbackServer::MaxInFlight() const {
  std::lock_guard lock(_impl->mutex);
  return _impl->maxInFlight;
}

bool LoopbackServer::WaitForInFlight(int count) const {
  std::unique_lock lock(_impl->mutex);
  return _impl->cv.wait_for(lock, std::chrono::seconds(30), [&] { return _impl->inFlight >= count; });
}

void LoopbackServer::OpenGate() {
  {
    std::lock_guard lock(_impl->mutex);
    _impl->gateOpen = true;
  }
  _impl->cv.notify_all();
}

void LoopbackServer::ReleaseStalls() {
  {
    std::lock_guard lock(_impl->mutex);
    _impl->stallsReleased = true;
  }
  _impl->cv.notify_all();
}

void LoopbackServer::Stop() { _impl->Stop(); }

}  // namespace Testkit
