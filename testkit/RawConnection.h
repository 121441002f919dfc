#pragma once
// A raw client connection to a loopback server, for looking at the server's
// side of a connection (what it does between requests, when it closes).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace Testkit {

class RawConnection {
 public:
  explicit RawConnection(int port) : _fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    _connected = _fd >= 0 && ::connect(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawConnection() {
    if (_fd >= 0) ::close(_fd);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
  bool Connected() const { return _connected; }
  bool Send(const std::string& data) {
    return ::send(_fd, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
  }
  // Reads until <until> has arrived or the server closes.
  std::string Read(const std::string& until) {
    std::string reply;
    char buf[4096];
    ssize_t n;
    while (reply.find(until) == std::string::npos && (n = ::recv(_fd, buf, sizeof buf, 0)) > 0)
      reply.append(buf, static_cast<size_t>(n));
    return reply;
  }

 private:
  int _fd;
  bool _connected = false;
};

}  // namespace Testkit
