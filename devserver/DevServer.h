#pragma once
// The loopback SSO and content-delivery server of the sample build: what the
// player's embedded default and the whole-launch tests talk to.
//
// One HTTP server on 127.0.0.1 serves both halves:
//   <base>/sso/ssoGetIP                   probe: {"succ":true,"ip":...}
//   <base>/sso/ssoGetCBundleUrl?ch=&v=... query: content-delivery base URLs and client flags
//   <base>/sso/ssoCBundleError            error report (form POST), kept for Reports()
//   <base>/sso/ssoFindHarmonyAccount      account lookup: {"succ":true}
//   <base>/cdn/...                        the content-delivery tree that svxpack wrote
// Switches show the failure cases of a launch: a closed server (error 214),
// no patch (the patch list is served empty, so clients download the whole
// blob), a failing first content-delivery root (listed first, it answers 503)
// and a slow link (content-delivery bodies trickle at a set rate).
//
// Every request gives one log line; the auth key in a query is masked.
// Handlers run on the server's own threads; every member is thread-safe.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace SorvaDev {

struct DevServerOptions {
  std::string cdnRoot;          // folder written by svxpack --cdn-out
  int port = 0;                 // 0: any free port
  bool serverClosed = false;    // the query answers {"succ":false,"err":214,...}
  int closedAction = 0;         // "action" and "err_t" of that answer
  int closedErrT = 0;
  bool noPatch = false;         // patch lists are served empty
  bool failFirstRoot = false;   // a broken root is listed before the real one
  int slowBytesPerSecond = 0;   // content-delivery bodies at about this rate; 0: full speed
  // One line per request; default: standard error.
  std::function<void(const std::string&)> log;
};

// One request as the server saw it.
struct DevRequest {
  std::string method;
  std::string path;    // without the query
  std::string action;  // the SSO action ("ssoGetIP", ...), "cdn", "broken" or "" for anything else
  int status = 0;
};

class DevServer {
 public:
  explicit DevServer(DevServerOptions options);
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  // False when the port could not be bound (Error() says why).
  bool Running() const;
  const std::string& Error() const;
  int Port() const;
  std::string BaseUrl() const;     // "http://127.0.0.1:<port>"
  std::string SsoBaseUrl() const;  // BaseUrl() + "/sso/": an SSO base URL as the build configuration lists it
  std::string CdnBaseUrl() const;  // BaseUrl() + "/cdn/": the content-delivery base the query names

  std::vector<DevRequest> Requests() const;
  // The fields of every error report received, in arrival order.
  std::vector<std::vector<std::pair<std::string, std::string>>> Reports() const;
  // Stops serving; open slow transfers end at once. Idempotent.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace SorvaDev
