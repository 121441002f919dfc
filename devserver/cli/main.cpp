// devserver: the loopback SSO and content-delivery server on its own, for a
// person who wants to watch a launch against it or poke it with curl.
#include <csignal>
#include <cstdio>

#include <CLI/CLI.hpp>

#include "devserver/DevServer.h"

int main(int argc, char** argv) {
  CLI::App app{
      "devserver - loopback SSO and content-delivery server.\n"
      "Serves the SSO actions ssoGetIP, ssoGetCBundleUrl, ssoCBundleError and ssoFindHarmonyAccount under\n"
      "/sso/ and a content-delivery tree made by svxpack under /cdn/, on 127.0.0.1 only; one log line per\n"
      "request on standard output. Stop it with Ctrl-C."};
  SorvaDev::DevServerOptions o;
  app.add_option("--cdn", o.cdnRoot, "content-delivery folder written by svxpack --cdn-out")
      ->required()
      ->check(CLI::ExistingDirectory);
  app.add_option("--port", o.port, "port to listen on; 0 picks a free one")->capture_default_str();
  app.add_flag("--server-closed", o.serverClosed, "answer the SSO query with error 214 (server closed)");
  app.add_option("--closed-action", o.closedAction, "\"action\" of the server-closed answer")->capture_default_str();
  app.add_option("--closed-err-t", o.closedErrT, "\"err_t\" of the server-closed answer")->capture_default_str();
  app.add_flag("--no-patch", o.noPatch, "serve every patch list empty, so clients download the whole blob");
  app.add_flag("--fail-first-root", o.failFirstRoot,
               "list a content-delivery root that answers 503 before the real one");
  app.add_option("--slow", o.slowBytesPerSecond, "serve content-delivery files at about this many bytes a second")
      ->check(CLI::NonNegativeNumber);
  app.footer(
      "To point the player at it, give the player a build configuration whose \"_serverSSOUrls\" lists\n"
      "the SSO base printed at start, e.g. sorva_player --config config/RuntimeData.json with --port 18080.");
  CLI11_PARSE(app, argc, argv);

  // Block the stop signals before any server thread exists, then wait for one.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  o.log = [](const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  };
  SorvaDev::DevServer server(o);
  if (!server.Running()) {
    std::fprintf(stderr, "devserver: %s\n", server.Error().c_str());
    return 1;
  }
  std::printf("devserver: SSO base %s\ndevserver: content-delivery base %s\n", server.SsoBaseUrl().c_str(),
              server.CdnBaseUrl().c_str());
  std::fflush(stdout);
  int sig = 0;
  sigwait(&stop, &sig);
  server.Stop();
  std::printf("devserver: stopped\n");
  return 0;
}
