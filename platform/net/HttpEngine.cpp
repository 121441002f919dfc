#include "platform/net/HttpEngine.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/engine/HugePages.h"

namespace Platform {
namespace NetDetail {

bool PutHeader(std::vector<std::pair<std::string, std::string>>& headers, const std::string& name,
               const std::string& value) {
  if (name.empty()) return false;
  for (char c : name) {
    if (c <= ' ' || c == ':' || c == 127) return false;
  }
  for (char c : value) {
    if (c == '\r' || c == '\n' || c == '\0') return false;
  }
  for (auto& h : headers) {
    if (strcasecmp(h.first.c_str(), name.c_str()) == 0) {
      h.second = value;
      return true;
    }
  }
  headers.emplace_back(name, value);
  return true;
}

}  // namespace NetDetail

namespace {

using NetDetail::Body;
using NetDetail::Transfer;
using NetDetail::TransferOutcome;

// libcurl's own buffer; larger than its default so big bodies cost fewer calls.
constexpr long kReceiveBuffer = 256 * 1024;
// A body in memory with no size limit starts this small and grows with what
// arrives: a Content-Length claim alone reserves nothing then.
constexpr size_t kFirstCapacity = 64 * 1024;
// A capped transfer is taken in pieces of about this share of a second's
// worth (libcurl reads no less than 1 KiB at a time), so that no one piece
// bends the rate over a second by much.
constexpr long kCappedPiecesPerSecond = 50;
constexpr long kMinReceiveBuffer = 1024;
// Lateness of a resume that the rate cap forgives rather than losing the
// time for good, and how early a piece may come before its turn.
constexpr double kCapSlackSeconds = 0.02;
constexpr double kCapEarlySeconds = 0.001;
// How often the stall check samples a transfer's progress.
constexpr double kStallSampleSeconds = 0.1;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// libcurl's global set-up, once per process, before any other libcurl call.
void EnsureCurlInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

struct Running {
  std::shared_ptr<Transfer> t;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  Body body;
  int fd = -1;
  std::string statusLine;
  std::string sinkError;
  char errbuf[CURL_ERROR_SIZE] = {};

  // Rate cap: the time before which the next piece of body is held back.
  double nextPiece = 0;
  bool paused = false;
  double pausedAt = 0;
  // Stall check. Time spent paused by the rate cap is no stall: it is left
  // out of the transfer's active time.
  double started = 0;
  double pausedTotal = 0;
  struct Sample {
    double active;
    uint64_t received;
  };
  std::deque<Sample> samples;

  double ActiveTime(double now) const { return now - started - pausedTotal - (paused ? now - pausedAt : 0); }
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<Running*>(user);
  size_t len = size * count;
  try {
    if (len >= 5 && std::memcmp(data, "HTTP/", 5) == 0) r->statusLine = Trim(std::string(data, len));
  } catch (...) {
    return 0;
  }
  return len;
}

// Makes room for `needed` bytes of body. A Content-Length claim is
// reserved at once only within the caller's own limit (which libcurl has
// already held the claim to); otherwise the buffer grows with what arrives,
// doubling, and never past the limit or what is kept.
template <class Buffer>
void Grow(Buffer& body, size_t needed, curl_off_t claimed, const Transfer& t) {
  if (body.capacity() >= needed) return;
  const uint64_t limit = t.keepAtMost > 0 ? t.keepAtMost : t.maxBodySize;
  size_t capacity;
  if (body.empty() && claimed > 0 && limit > 0 && static_cast<uint64_t>(claimed) <= limit)
    capacity = static_cast<size_t>(claimed);
  else
    capacity = std::max({needed, body.capacity() * 2, kFirstCapacity});
  if (limit > 0) capacity = static_cast<size_t>(std::min<uint64_t>(capacity, limit));
  capacity = std::max(capacity, needed);
  body.reserve(capacity);
  AdviseHugePages(body.data() + body.size(), body.capacity() - body.size());
}

// Appends a piece of body: all of it, or what fits in the first keepAtMost bytes.
template <class Buffer>
void Keep(Buffer& body, const char* data, size_t len, curl_off_t claimed, const Transfer& t) {
  size_t keep = len;
  if (t.keepAtMost > 0) keep = static_cast<size_t>(std::min<uint64_t>(len, t.keepAtMost - std::min<uint64_t>(t.keepAtMost, body.size())));
  if (keep == 0) return;
  Grow(body, body.size() + keep, claimed, t);
  body.insert(body.end(), data, data + keep);
}

size_t OnWrite(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<Running*>(user);
  Transfer& t = *r->t;
  size_t len = size * count;
  if (t.abortRequested.load()) return 0;
  if (t.maxRecvSpeed > 0) {
    // Hold each piece back until its turn: the cap holds over any second,
    // not only on average since the start. A piece held back comes again
    // when the I/O loop resumes the transfer.
    const double now = Now();
    if (now < r->nextPiece - kCapEarlySeconds) {
      r->paused = true;
      r->pausedAt = now;
      return CURL_WRITEFUNC_PAUSE;
    }
    r->nextPiece = std::max(r->nextPiece, now - kCapSlackSeconds) +
                   static_cast<double>(len) / static_cast<double>(t.maxRecvSpeed);
  }
  uint64_t total = t.received.load() + len;
  if (t.maxBodySize > 0 && total > t.maxBodySize) {
    r->sinkError = "Body exceeds the size limit of " + std::to_string(t.maxBodySize) + " bytes";
    return 0;
  }
  curl_off_t expected = -1;
  curl_easy_getinfo(r->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
  if (r->fd >= 0) {
    size_t done = 0;
    while (done < len) {
      ssize_t n = ::write(r->fd, data + done, len - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        r->sinkError = std::string("Could not write to file: ") + std::strerror(errno);
        return 0;
      }
      done += static_cast<size_t>(n);
    }
  } else {
    try {
      if (t.bytesBody)
        Keep(r->body.bytes, data, len, expected, t);
      else
        Keep(r->body.text, data, len, expected, t);
    } catch (...) {
      r->sinkError = "Out of memory while receiving the body";
      return 0;
    }
  }
  t.expected.store(expected);
  t.received.store(total);
  if (t.onProgress) {
    try {
      t.onProgress();
    } catch (...) {
    }
  }
  return len;
}

class Engine {
 public:
  static Engine& Get() {
    static Engine* engine = new Engine();  // never deleted: see HttpEngine.h
    return *engine;
  }

  void Start(std::shared_ptr<Transfer> t) {
    // Woken under the lock: once _stopping is seen the loop may free the multi handle.
    std::lock_guard lock(_mutex);
    if (_stopping) return;
    _adds.push_back(std::move(t));
    curl_multi_wakeup(_multi);
  }

  void Abort(const std::shared_ptr<Transfer>& t) {
    t->abortRequested.store(true);
    std::lock_guard lock(_mutex);
    if (_stopping) return;
    _abortScan = true;
    curl_multi_wakeup(_multi);
  }

  void SetLimit(int n) {
    _limit.store(n);
    std::lock_guard lock(_mutex);
    if (_stopping) return;
    _limitDirty = true;
    curl_multi_wakeup(_multi);
  }

  int Limit() const { return _limit.load(); }

 private:
  Engine() {
    EnsureCurlInit();
    _multi = curl_multi_init();
    curl_multi_setopt(_multi, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(_limit.load()));
    _thread = std::thread([this] { Loop(); });
    std::atexit([] { Get().Stop(); });
  }

  void Stop() {
    {
      std::lock_guard lock(_mutex);
      if (_stopping) return;
      _stopping = true;
      curl_multi_wakeup(_multi);
    }
    if (_thread.joinable()) _thread.join();
  }

  void Loop() {
    for (;;) {
      std::vector<std::shared_ptr<Transfer>> adds;
      bool abortScan = false;
      bool limitDirty = false;
      {
        std::lock_guard lock(_mutex);
        if (_stopping) break;
        adds.swap(_adds);
        abortScan = std::exchange(_abortScan, false);
        limitDirty = std::exchange(_limitDirty, false);
      }
      if (limitDirty) curl_multi_setopt(_multi, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(_limit.load()));
      for (auto& t : adds) Add(std::move(t));
      if (abortScan) {
        std::vector<Running*> aborted;
        for (auto& [easy, r] : _running) {
          if (r->t->abortRequested.load()) aborted.push_back(r.get());
        }
        for (Running* r : aborted) Finish(r, CURLE_ABORTED_BY_CALLBACK);
      }
      Timers();
      int still = 0;
      curl_multi_perform(_multi, &still);
      int queued = 0;
      while (CURLMsg* msg = curl_multi_info_read(_multi, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        auto it = _running.find(msg->easy_handle);
        if (it != _running.end()) Finish(it->second.get(), msg->data.result);
      }
      const double wait = std::clamp(NextWake() - Now(), 0.0, 1.0);
      curl_multi_poll(_multi, nullptr, 0, static_cast<int>(std::ceil(wait * 1000)), nullptr);
    }
    // Process exit: drop what is still running without completing it.
    for (auto& [easy, r] : _running) Release(r.get(), false);
    _running.clear();
    curl_multi_cleanup(_multi);
  }

  // When Timers next has work: a held piece's turn, or the stall check's
  // next sample; at most a second on.
  double NextWake() const {
    const double now = Now();
    double wake = now + 1.0;
    for (const auto& [easy, r] : _running) {
      if (r->paused) wake = std::min(wake, r->nextPiece);
      if (r->t->stallSeconds > 0) wake = std::min(wake, now + kStallSampleSeconds);
    }
    return wake;
  }

  // Resumes transfers whose turn under the rate cap has come and ends those
  // that stalled.
  void Timers() {
    const double now = Now();
    std::vector<Running*> resume, stalled;
    for (auto& [easy, r] : _running) {
      const Transfer& t = *r->t;
      if (t.stallSeconds > 0) {
        const double active = r->ActiveTime(now);
        const uint64_t received = t.received.load();
        if (r->samples.empty() || active - r->samples.back().active >= kStallSampleSeconds)
          r->samples.push_back({active, received});
        // The newest sample at least the stall time back: too little since then is a stall.
        const double span = static_cast<double>(t.stallSeconds);
        while (r->samples.size() > 1 && active - r->samples[1].active >= span) r->samples.pop_front();
        const Running::Sample& from = r->samples.front();
        if (active - from.active >= span &&
            received - from.received < static_cast<uint64_t>(t.stallBytesPerSecond) * t.stallSeconds) {
          stalled.push_back(r.get());
          continue;
        }
      }
      if (r->paused && now >= r->nextPiece - kCapEarlySeconds) resume.push_back(r.get());
    }
    for (Running* r : stalled) Finish(r, CURLE_OPERATION_TIMEDOUT);
    for (Running* r : resume) {
      r->pausedTotal += now - r->pausedAt;
      r->paused = false;
      // May hand over the held piece at once (or hold it again).
      curl_easy_pause(r->easy, CURLPAUSE_CONT);
    }
  }

  static void Complete(const std::shared_ptr<Transfer>& t, TransferOutcome outcome, Body body) {
    if (!t->onDone) return;
    try {
      t->onDone(std::move(outcome), std::move(body));
    } catch (...) {
    }
  }

  void Add(std::shared_ptr<Transfer> t) {
    if (t->abortRequested.load()) {
      Complete(t, {HttpResult::ConnectionError, "Request aborted", 0, true}, {});
      return;
    }
    auto r = std::make_unique<Running>();
    r->t = t;
    if (!t->filePath.empty()) {
      r->fd = ::open(t->filePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (r->fd < 0) {
        Complete(t, {HttpResult::DataProcessingError, std::string("Could not open file: ") + std::strerror(errno), 0, false},
                 {});
        return;
      }
    }
    CURL* e = curl_easy_init();
    r->easy = e;
    curl_easy_setopt(e, CURLOPT_URL, t->url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, t->allowFile ? "http,https,file" : "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 32L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Direct connections only: a proxy from the environment must not see our traffic.
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    long buffer = kReceiveBuffer;
    if (t->maxRecvSpeed > 0)
      buffer = static_cast<long>(std::clamp<int64_t>(t->maxRecvSpeed / kCappedPiecesPerSecond, kMinReceiveBuffer, kReceiveBuffer));
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, buffer);
    curl_easy_setopt(e, CURLOPT_PRIVATE, r.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, r->errbuf);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, r.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, r.get());
    if (t->timeoutSeconds > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT, t->timeoutSeconds);
    // The rate cap and the stall check are the loop's own (Timers): libcurl's
    // cap lets a burst through and its low-speed check counts the cap's pauses.
    if (t->stallSeconds > 0) curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, t->stallSeconds);
    r->started = Now();
    if (t->maxBodySize > 0) curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->maxBodySize));
    if (t->post) {
      curl_easy_setopt(e, CURLOPT_POST, 1L);
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->body.data());
      r->headers = curl_slist_append(r->headers, "Expect:");
    }
    for (const auto& [name, value] : t->headers) {
      std::string line = value.empty() ? name + ";" : name + ": " + value;
      r->headers = curl_slist_append(r->headers, line.c_str());
    }
    if (r->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, r->headers);
    if (curl_multi_add_handle(_multi, e) != CURLM_OK) {
      Release(r.get(), false);
      Complete(t, {HttpResult::ConnectionError, "Could not start the request", 0, false}, {});
      return;
    }
    _running.emplace(e, std::move(r));
  }

  void Finish(Running* r, CURLcode rc) {
    std::shared_ptr<Transfer> t = r->t;
    TransferOutcome o;
    curl_easy_getinfo(r->easy, CURLINFO_RESPONSE_CODE, &o.status);
    if (t->abortRequested.load()) {
      o.result = HttpResult::ConnectionError;
      o.error = "Request aborted";
      o.aborted = true;
    } else if (rc == CURLE_OK) {
      if (o.status >= 400) {
        o.result = HttpResult::ProtocolError;
        o.error = r->statusLine.empty() ? "HTTP error " + std::to_string(o.status) : r->statusLine;
      } else {
        o.result = HttpResult::Success;
      }
    } else if (!r->sinkError.empty()) {
      o.result = HttpResult::DataProcessingError;
      o.error = r->sinkError;
    } else if (rc == CURLE_FILESIZE_EXCEEDED) {
      o.result = HttpResult::DataProcessingError;
      o.error = "Body exceeds the size limit of " + std::to_string(t->maxBodySize) + " bytes";
    } else if (rc == CURLE_BAD_CONTENT_ENCODING) {
      o.result = HttpResult::DataProcessingError;
      o.error = r->errbuf[0] ? r->errbuf : curl_easy_strerror(rc);
    } else if (rc == CURLE_OPERATION_TIMEDOUT) {
      o.result = HttpResult::ConnectionError;
      o.error = "Request timeout";
    } else {
      o.result = HttpResult::ConnectionError;
      o.error = r->errbuf[0] ? r->errbuf : curl_easy_strerror(rc);
    }
    if (!Release(r, o.result == HttpResult::Success) && o.result == HttpResult::Success) {
      o.result = HttpResult::DataProcessingError;
      o.error = "Could not write to file";
    }
    Body body = std::move(r->body);
    _running.erase(r->easy);  // frees r
    Complete(t, std::move(o), std::move(body));
  }

  // Detaches the handle and closes the file; a file that will not be kept is
  // removed. False when a kept file could not be made durable.
  bool Release(Running* r, bool keepFile) {
    bool ok = true;
    if (r->easy) {
      curl_multi_remove_handle(_multi, r->easy);
      curl_easy_cleanup(r->easy);
    }
    curl_slist_free_all(r->headers);
    r->headers = nullptr;
    if (r->fd >= 0) {
      struct stat st {};
      bool regular = ::fstat(r->fd, &st) == 0 && S_ISREG(st.st_mode);
      if (keepFile && regular && ::fsync(r->fd) != 0) ok = false;
      if (::close(r->fd) != 0 && keepFile) ok = false;
      r->fd = -1;
      if (regular && (!keepFile || !ok)) ::unlink(r->t->filePath.c_str());
    }
    return ok;
  }

  CURLM* _multi = nullptr;
  std::thread _thread;
  std::mutex _mutex;
  bool _stopping = false;
  bool _abortScan = false;
  bool _limitDirty = false;
  std::vector<std::shared_ptr<Transfer>> _adds;
  std::atomic<int> _limit{HttpEngine::kDefaultMaxConnectionsPerHost};
  std::unordered_map<CURL*, std::unique_ptr<Running>> _running;  // I/O thread only
};

}  // namespace

bool HttpEngine::SetMaxConnectionsPerHost(int connections) {
  if (connections < 1) return false;
  Engine::Get().SetLimit(connections);
  return true;
}

int HttpEngine::MaxConnectionsPerHost() { return Engine::Get().Limit(); }

bool HttpEngine::CheckUrl(const std::string& url, bool allowFile, std::string* error) {
  const char* kind = allowFile ? "an absolute http, https or file URL" : "an absolute http or https URL";
  auto fail = [&] {
    if (error) *error = std::string("Invalid URL: not ") + kind;
    return false;
  };
  if (url.empty() || url.find('\0') != std::string::npos) return fail();
  EnsureCurlInit();  // the URL parser may run before the engine exists
  CURLU* u = curl_url();
  if (!u) return fail();
  bool ok = false;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    curl_url_get(u, CURLUPART_SCHEME, &scheme, 0);
    curl_url_get(u, CURLUPART_HOST, &host, 0);
    std::string s = scheme ? scheme : "";
    // The parser is lenient ("http:/x", "http:///x"); insist on "//" and a host right after it.
    size_t sep = url.find(':');
    bool slashes = sep != std::string::npos && url.compare(sep + 1, 2, "//") == 0;
    bool hasHost = slashes && url.size() > sep + 3 && url[sep + 3] != '/' && host && host[0] != '\0';
    ok = ((s == "http" || s == "https") && hasHost) || (allowFile && s == "file" && slashes);
    curl_free(scheme);
    curl_free(host);
  }
  curl_url_cleanup(u);
  return ok ? true : fail();
}

void HttpEngine::Start(std::shared_ptr<NetDetail::Transfer> transfer) { Engine::Get().Start(std::move(transfer)); }

void HttpEngine::Abort(const std::shared_ptr<NetDetail::Transfer>& transfer) {
  if (transfer) Engine::Get().Abort(transfer);
}

}  // namespace Platform
