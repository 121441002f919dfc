#include "devserver/LoopbackServing.h"

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace SorvaDev {

// Each descriptor is looked at through a duplicate, so a number reused
// meanwhile is never touched.
void ForEachAcceptedConnection(int port, const std::function<void(int fd)>& visit) {
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return;
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    // dup, not F_DUPFD_CLOEXEC: ThreadSanitizer sees a new descriptor only
    // through dup, and would take a reused number for the old one.
    const int fd = ::dup(std::atoi(e->d_name));
    if (fd < 0) continue;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    sockaddr_in local{}, peer{};
    socklen_t localLen = sizeof local, peerLen = sizeof peer;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen) == 0 && local.sin_family == AF_INET &&
        ntohs(local.sin_port) == port && local.sin_addr.s_addr == htonl(INADDR_LOOPBACK) &&
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) == 0)
      visit(fd);
    ::close(fd);
  }
  ::closedir(dir);
}

void AnswerAtOnce(httplib::Server& server) { server.set_tcp_nodelay(true); }

void StopServing(httplib::Server& server, int port) {
  server.stop();
  if (port > 0) ForEachAcceptedConnection(port, [](int fd) { ::shutdown(fd, SHUT_RD); });
}

}  // namespace SorvaDev
