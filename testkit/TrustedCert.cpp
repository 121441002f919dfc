/*
 * A forked child bind-mounts the certificate over the system CA bundle and runs the body; the
 * parent reads the outcome from its exit status.
 */
#include "testkit/TrustedCert.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "testkit/TempFolder.h"

namespace Testkit {
namespace {
constexpr const char* kBundle = "/etc/ssl/certs/ca-certificates.crt";
constexpr int kSetupFailed = 77;
}  // namespace

TrustedCertOutcome RunTrustingCert(const LoopbackCert& cert, const std::function<int()>& body) {
  TrustedCertOutcome outcome;
  if (::geteuid() != 0) {
    outcome.skipped = "needs root to mount a private CA bundle";
    return outcome;
  }
  const std::string pem = MakeTempFile("sorva-trusted");
  std::ofstream(pem) << cert.certPem;
  // Pending stdio output would otherwise be copied into the child and printed twice.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    outcome.skipped = "fork failed";
    std::remove(pem.c_str());
    return outcome;
  }
  if (pid == 0) {
    // The mount tree is made private first, so the bind mount cannot propagate back to the
    // parent's namespace.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(pem.c_str(), kBundle, nullptr, MS_BIND, nullptr) != 0)
      ::_exit(kSetupFailed);
    const int code = body();
    // _exit skips the stdio flush; a body result of 77 becomes 1, so it is not taken for a failed
    // set-up.
    std::fflush(nullptr);
    ::_exit(code == kSetupFailed ? 1 : code);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  std::remove(pem.c_str());
  if (WIFEXITED(status) && WEXITSTATUS(status) == kSetupFailed)
    outcome.skipped = std::string("no private mount namespace with a bind-mounted ") + kBundle + " here";
  else if (WIFEXITED(status))
    outcome.code = WEXITSTATUS(status);
  return outcome;
}

}  // namespace Testkit
