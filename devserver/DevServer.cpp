/*
 * Runs one HTTP server on the loopback address that plays both the launch query service and the
 * file store for a client. Impl binds the port in its constructor, listens on its own thread and
 * passes GET and POST requests to Handle, which picks a branch by path prefix. Each branch fills
 * in the response and then calls Record. One mutex guards the request list, the reports and the
 * stopping flag, and the condition variable lets Stop wake slow transfers.
 */
#include "devserver/DevServer.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "devserver/LoopbackServing.h"

namespace SorvaDev {
namespace fs = std::filesystem;

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Form fields in the order sent (the library's own map sorts them).
Fields ParseForm(const std::string& body) {
  Fields fields;
  size_t pos = 0;
  // The loop ends once pos has passed the size. "a=1&&b" gives ("a", "1") and ("b", ""): the empty
  // piece is skipped, and a piece without "=" becomes a key with an empty value.
  while (pos <= body.size()) {
    size_t amp = body.find('&', pos);
    if (amp == std::string::npos) amp = body.size();
    std::string pair = body.substr(pos, amp - pos);
    if (!pair.empty()) {
      size_t eq = pair.find('=');
      std::string k = pair.substr(0, eq), v = eq == std::string::npos ? "" : pair.substr(eq + 1);
      // Decoding comes after splitting, so an encoded "&" or "=" inside a value does not act as a
      // separator. The flag turns "+" into a space.
      fields.emplace_back(httplib::detail::decode_url(k, true), httplib::detail::decode_url(v, true));
    }
    pos = amp + 1;
  }
  return fields;
}

// The request target for the log, with the auth key's value masked.
std::string LoggedTarget(const httplib::Request& req) {
  std::string target = req.target;
  size_t q = target.find('?');
  if (q == std::string::npos) return target;
  std::string out = target.substr(0, q + 1);
  std::string query = target.substr(q + 1);
  size_t pos = 0;
  bool first = true;
  while (pos <= query.size()) {
    size_t amp = query.find('&', pos);
    if (amp == std::string::npos) amp = query.size();
    std::string pair = query.substr(pos, amp - pos);
    // "/sso/x?v=1&au_k=abc" is logged as "/sso/x?v=1&au_k=***". The "=" belongs to the match, so a
    // longer key such as au_k2 is left alone.
    if (pair.rfind("au_k=", 0) == 0) pair = "au_k=***";
    out += (first ? "" : "&") + pair;
    first = false;
    pos = amp + 1;
  }
  return out;
}

}  // namespace

struct DevServer::Impl {
  DevServerOptions options;
  httplib::Server server;
  std::thread thread;
  int port = -1;
  std::string error;

  // Guards stopping, requests and reports. The options, port and error are settled before the
  // thread starts and only read afterwards, so they need no lock.
  mutable std::mutex mutex;
  std::condition_variable cv;
  bool stopping = false;
  std::vector<DevRequest> requests;
  std::vector<Fields> reports;

  explicit Impl(DevServerOptions o) : options(std::move(o)) {
    if (!options.log) options.log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    // Slow transfers each hold a thread; keep enough for a player and a person's curl.
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    // An idle keep-alive connection occupies a pool thread, so it is given up after one second.
    server.set_keep_alive_timeout(1);
    AnswerAtOnce(server);
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
    server.Get(".*", handler);
    server.Post(".*", handler);
    // Binding is done here and not on the thread, so the port, or the failure, is known when the
    // constructor returns.
    port = options.port > 0 ? (server.bind_to_port("127.0.0.1", options.port) ? options.port : -1)
                            : server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
      error = "cannot listen on 127.0.0.1:" + std::to_string(options.port) + " (port in use?)";
      return;
    }
    thread = std::thread([this] { server.listen_after_bind(); });
    // Waits for the listener to come up, for 5000 steps of 1 ms at the least, before the
    // constructor goes on regardless.
    for (int i = 0; i < 5000 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // The listening thread and the handlers use this object, so they have to finish before its
  // members are destroyed.
  ~Impl() { Stop(); }

  void Stop() {
    {
      std::lock_guard lock(mutex);
      // Set under the mutex, so a transfer about to wait either sees the flag or gets the
      // notification. This comes before the join, which would otherwise be held up by slow bodies.
      stopping = true;
    }
    cv.notify_all();
    StopServing(server, port);
    // Not joinable after an earlier Stop or when binding failed, so both cases pass through.
    if (thread.joinable()) thread.join();
  }

  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port); }

  // Copies res.status, so callers must set it first. It runs before the body is sent, so an entry
  // shows that a request was answered, not that its transfer finished.
  void Record(const httplib::Request& req, const httplib::Response& res, std::string action,
              const std::string& note) {
    {
      std::lock_guard lock(mutex);
      requests.push_back({req.method, req.path, std::move(action), res.status});
    }
    // Called outside the lock, so a slow log function does not hold up other handlers. It can be
    // entered from several threads at once.
    options.log("devserver: " + req.method + " " + LoggedTarget(req) + " -> " + std::to_string(res.status) +
                (note.empty() ? "" : " (" + note + ")"));
  }

  void Handle(const httplib::Request& req, httplib::Response& res) {
    const std::string& path = req.path;
    // A prefix test at position 0; substr(5) then drops "/sso/", so "/sso/ssoGetIP" passes on
    // "ssoGetIP".
    if (path.rfind("/sso/", 0) == 0) return Sso(req, res, path.substr(5));
    if (path.rfind("/cdn/", 0) == 0) return Cdn(req, res, path.substr(5));
    if (path.rfind("/broken/", 0) == 0) {
      res.status = 503;
      res.set_content("root out of service", "text/plain");
      return Record(req, res, "broken", "failing first root");
    }
    res.status = 404;
    res.set_content("not found", "text/plain");
    Record(req, res, "", "");
  }

  void Sso(const httplib::Request& req, httplib::Response& res, const std::string& action) {
    nlohmann::ordered_json reply;
    std::string note;
    if (action == "ssoGetIP") {
      reply = {{"action", 0}, {"succ", true}, {"err", 0}, {"err_t", 0}, {"ip", req.remote_addr}, {"is_enc", false}};
    } else if (action == "ssoGetCBundleUrl") {
      if (options.serverClosed) {
        reply = {{"action", options.closedAction}, {"succ", false}, {"err", 214}, {"err_t", options.closedErrT},
                 {"dma", false}};
        note = "server closed";
      } else {
        nlohmann::json roots = nlohmann::json::array();
        // Goes in ahead of the real root, so a client that takes the list in order meets the 503
        // first.
        if (options.failFirstRoot) roots.push_back(Base() + "/broken/");
        roots.push_back(Base() + "/cdn/");
        reply = {{"action", 0}, {"succ", true}, {"err", 0},     {"err_t", 0}, {"bd_url_list", roots},
                 {"dma", false}, {"is_enc", false}, {"vn_it", 0}, {"l_bg", 0}};
      }
    } else if (action == "ssoCBundleError") {
      Fields fields = ParseForm(req.body);
      for (const auto& [k, v] : fields) {
        if (k != "e_t") continue;
        // Parsing with exceptions off turns malformed text into a value that is_object rejects.
        // Only the log note depends on this; the fields are stored whatever they hold.
        auto j = nlohmann::json::parse(v, nullptr, false);
        if (j.is_object() && j.contains("e") && j["e"].is_string()) note = "report: " + j["e"].get<std::string>();
      }
      {
        std::lock_guard lock(mutex);
        reports.push_back(std::move(fields));
      }
      reply = {{"succ", true}};
    } else if (action == "ssoFindHarmonyAccount") {
      reply = {{"action", 0}, {"succ", true}, {"err", 0}, {"err_t", 0}};
    } else {
      res.status = 404;
      res.set_content(R"({"succ":false})", "application/json");
      return Record(req, res, action, "unknown action");
    }
    res.status = 200;
    Send(res, reply.dump(), "application/json", false);
    Record(req, res, action, note);
  }

  void Cdn(const httplib::Request& req, httplib::Response& res, const std::string& rel) {
    // Only plain names below the tree's root: no "..", ".", empty parts.
    fs::path file(options.cdnRoot);
    // With no root set, every path is refused instead of being looked up relative to the working
    // directory.
    bool valid = !rel.empty() && !options.cdnRoot.empty();
    std::string leaf, parent;
    size_t pos = 0;
    // The "<=" makes a trailing slash count: "patch/" yields "patch" and then an empty part, which
    // is refused.
    while (valid && pos <= rel.size()) {
      size_t slash = rel.find('/', pos);
      if (slash == std::string::npos) slash = rel.size();
      std::string part = rel.substr(pos, slash - pos);
      if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string::npos) valid = false;
      // Trails leaf by one part, so "v1/patch/__list" ends with parent "patch" and leaf "__list".
      parent = leaf;
      leaf = part;
      file /= part;
      pos = slash + 1;
    }
    std::error_code ec;
    if (!valid || !fs::is_regular_file(file, ec)) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return Record(req, res, "cdn", "");
    }
    std::string body;
    std::string note;
    // Comes after the file check, so a tree without this list still answers 404 and not an empty
    // list.
    if (options.noPatch && parent == "patch" && leaf == "__list") {
      note = "no patch: empty list";
    } else {
      std::ifstream in(file, std::ios::binary);
      body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      note = std::to_string(body.size()) + " bytes";
    }
    res.status = 200;
    Send(res, std::move(body), "application/octet-stream", options.slowBytesPerSecond > 0);
    Record(req, res, "cdn", note);
  }

  // A sized provider keeps Content-Length and keeps the library from
  // compressing on its own; a slow link trickles the body in 50 ms steps.
  void Send(httplib::Response& res, std::string text, const char* type, bool slow) {
    if (text.empty()) {
      res.set_content("", type);
      return;
    }
    // The provider runs after the handler has returned, so it shares ownership of the text instead
    // of referring to a local.
    auto body = std::make_shared<std::string>(std::move(text));
    // Twenty steps of 50 ms make a second: at 1000 bytes per second a step is 50 bytes. Rates
    // below 20 are raised to one byte a step, or the transfer would never advance.
    size_t step = slow ? std::max<size_t>(1, static_cast<size_t>(options.slowBytesPerSecond) / 20) : body->size();
    res.set_content_provider(body->size(), type,
                             [this, body, step, slow](size_t offset, size_t length, httplib::DataSink& sink) {
                               if (slow) {
                                 std::unique_lock lock(mutex);
                                 // Waiting releases the mutex, so slow transfers do not block each
                                 // other or Record. Returning false ends the transfer when the
                                 // server stops.
                                 if (cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return stopping; }))
                                   return false;
                               }
                               // The library calls again with the advanced offset until the whole
                               // length is sent; min keeps the last step inside the text.
                               size_t n = std::min(length, step);
                               return sink.write(body->data() + offset, n);
                             });
  }
};

DevServer::DevServer(DevServerOptions options) : _impl(std::make_unique<Impl>(std::move(options))) {}
// Defined here because the header only declares Impl, and the unique_ptr needs the full type to
// delete it.
DevServer::~DevServer() = default;
// Tells whether the port was bound. Stop leaves the port number in place, so this stays true
// afterwards.
bool DevServer::Running() const { return _impl->port > 0; }
const std::string& DevServer::Error() const { return _impl->error; }
int DevServer::Port() const { return _impl->port; }
std::string DevServer::BaseUrl() const { return _impl->Base(); }
std::string DevServer::SsoBaseUrl() const { return _impl->Base() + "/sso/"; }
std::string DevServer::CdnBaseUrl() const { return _impl->Base() + "/cdn/"; }
void DevServer::Stop() { _impl->Stop(); }

std::vector<DevRequest> DevServer::Requests() const {
  // The list is copied while the lock is held, so the caller can walk it as handlers add more.
  std::lock_guard lock(_impl->mutex);
  return _impl->requests;
}

std::vector<std::vector<std::pair<std::string, std::string>>> DevServer::Reports() const {
  std::lock_guard lock(_impl->mutex);
  return _impl->reports;
}

}  // namespace SorvaDev
