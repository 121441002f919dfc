/*
 * Starts the tool as a child process, blocks until it ends and turns each kind of failure into one
 * message in *error. Start, wait, exit status and patch file are checked in that order, since each
 * test relies on the one before it.
 */
#include "apps/svxpack/Bsdiff.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

extern char** environ;

namespace SorvaBuild {

bool RunBsdiff(const std::string& oldFile, const std::string& newFile, const std::string& patchFile,
               std::string* error) {
  std::string tool = "bsdiff";
  std::vector<char*> argv{tool.data(), const_cast<char*>(oldFile.c_str()), const_cast<char*>(newFile.c_str()),
                          const_cast<char*>(patchFile.c_str()), nullptr};
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ);
  // posix_spawnp returns the error number itself and need not set errno, so the message is built
  // from rc.
  if (rc != 0) {
    *error = "cannot start bsdiff: " + std::string(std::strerror(rc)) + " (install the bsdiff package)";
    return false;
  }
  int status = 0;
  // A signal can interrupt the wait while the child still runs; EINTR therefore means waiting
  // again.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      *error = "waiting for bsdiff: " + std::string(std::strerror(errno));
      return false;
    }
  }
  if (WIFSIGNALED(status)) {
    *error = "bsdiff was killed by signal " + std::to_string(WTERMSIG(status));
    return false;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    // posix_spawnp reports a missing program as exit status 127 of the child.
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    *error = code == 127 ? "cannot start bsdiff (install the bsdiff package)"
                         : "bsdiff failed with exit status " + std::to_string(code);
    return false;
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(patchFile, ec)) {
    *error = "bsdiff wrote no patch file";
    return false;
  }
  return true;
}

}  // namespace SorvaBuild
