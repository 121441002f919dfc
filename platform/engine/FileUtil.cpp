#include "platform/engine/FileUtil.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/engine/HugePages.h"

namespace Platform::FileUtil {

std::optional<std::string> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(ss).str();
}

std::optional<std::vector<uint8_t>> ReadAllBytes(
    const std::string& path, const std::function<void(const std::vector<uint8_t>&, size_t)>& onPiece,
    const std::function<void()>& beforeMove) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // Pieces small enough to stay in cache between the read and onPiece.
  constexpr size_t kPiece = 256u << 10;
  std::vector<uint8_t> out;
  struct stat st {};
  // One byte past the size, so the read that finds the end needs no room
  // beyond the buffer.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    ReserveLarge(out, static_cast<size_t>(st.st_size) + 1);
  for (;;) {
    const size_t at = out.size();
    // A file that grew since fstat grows the buffer as a vector does.
    const size_t room = out.capacity() > at ? std::min(kPiece, out.capacity() - at) : kPiece;
    if (at + room > out.capacity() && out.capacity() > 0 && beforeMove) beforeMove();
    try {
      out.resize(at + room);
    } catch (...) {
      if (beforeMove) beforeMove();
      throw;
    }
    const ssize_t n = ::read(fd, out.data() + at, room);
    if (n < 0 && errno == EINTR) {
      out.resize(at);
      continue;
    }
    out.resize(at + static_cast<size_t>(std::max<ssize_t>(n, 0)));
    if (n <= 0) break;
    if (onPiece) onPiece(out, at);
  }
  return out;
}

int RemoveStaleTemporaries(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  const std::string prefix = target.filename().string() + ".tmp.";
  const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::error_code ec;
  int removed = 0;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    // "<pid>" or "<pid>.<n>", digits only.
    const std::string rest = name.substr(prefix.size());
    const size_t dot = rest.find('.');
    const std::string pidText = rest.substr(0, dot);
    const std::string counter = dot == std::string::npos ? "" : rest.substr(dot + 1);
    auto digits = [](const std::string& t) { return t.find_first_not_of("0123456789") == std::string::npos; };
    if (pidText.empty() || pidText.size() > 9 || !digits(pidText) || (dot != std::string::npos && (counter.empty() || !digits(counter))))
      continue;
    const pid_t pid = static_cast<pid_t>(std::stol(pidText));
    if (pid == ::getpid() || pid <= 0 || ::kill(pid, 0) == 0 || errno == EPERM) continue;
    std::error_code rmEc;
    if (fs::remove(it->path(), rmEc)) ++removed;
  }
  return removed;
}

bool WriteAtomic(const std::string& path, std::string_view data, mode_t mode, std::string* error) {
  RemoveStaleTemporaries(path);
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    return false;
  };
  const std::string tmp = path + ".tmp." + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return fail("open");
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      errno = e;
      return fail("write");
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) {
    int e = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    errno = e;
    return fail("fsync");
  }
  ::close(fd);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    errno = e;
    return fail("rename");
  }
  auto dir = std::filesystem::path(path).parent_path();
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool MakeDirs(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return std::filesystem::is_directory(path, ec);
}

}  // namespace Platform::FileUtil
