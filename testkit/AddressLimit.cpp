#include "testkit/AddressLimit.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <new>
#include <sstream>

namespace Testkit {
namespace {

// VmSize of this process in bytes, or 0.
size_t MappedBytes() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmSize:", 0) == 0) return static_cast<size_t>(std::stoull(line.substr(7))) * 1024;
  return 0;
}

}  // namespace

std::string AddressLimitUnavailable() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return "address-space limits do not work under ASan/TSan, which reserve huge shadow mappings";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  return "address-space limits do not work under ASan/TSan, which reserve huge shadow mappings";
#endif
#endif
  return "";
}

std::string AddressLimitOutcome::Describe() const {
  std::ostringstream os;
  if (!ran) os << "child killed by signal " << signal;
  else if (exitCode == 2) os << "child ran out of address space (std::bad_alloc)";
  else if (exitCode == 3) os << "child threw an exception";
  else os << "child exited with " << exitCode;
  return os.str();
}

AddressLimitOutcome RunUnderAddressLimit(size_t budget, const std::function<bool()>& body) {
  AddressLimitOutcome outcome;
  const pid_t pid = ::fork();
  if (pid < 0) return outcome;
  if (pid == 0) {
    const rlim_t limit = static_cast<rlim_t>(MappedBytes() + budget);
    struct rlimit rl {limit, limit};
    if (::setrlimit(RLIMIT_AS, &rl) != 0) ::_exit(4);
    int code = 3;
    try {
      code = body() ? 0 : 1;
    } catch (const std::bad_alloc&) {
      code = 2;
    } catch (...) {
      code = 3;
    }
    ::_exit(code);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) {
    outcome.ran = true;
    outcome.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
  return outcome;
}

}  // namespace Testkit
