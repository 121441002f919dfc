/*
 * Reads whole files and replaces files so that a reader finds either the old content or the new.
 * WriteAtomic first clears leftovers, then writes a locked temporary beside the target, syncs it
 * and renames it into place. The flock tells a live writer's temporary from an abandoned one:
 * cleaners remove only files whose lock they can take. Since locks and names can change hands
 * between calls, both sides check after locking that the name still means the file they hold.
 */
#include "platform/engine/FileUtil.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/engine/HugePages.h"

namespace Platform::FileUtil {

std::optional<std::string> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  // An empty file makes the insertion fail on ss, not on in, so it still gives an empty string.
  if (in.bad()) return std::nullopt;
  return std::move(ss).str();
}

std::optional<std::vector<uint8_t>> ReadAllBytes(
    const std::string& path, const std::function<void(const std::vector<uint8_t>&, size_t)>& onPiece,
    const std::function<void()>& beforeMove) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Closes the descriptor on every way out, exceptions included.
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
    // With a capacity of 300 KiB + 1, full reads take 256 KiB, then 44 KiB, and the last has one
    // byte of room and finds the end.
    const size_t at = out.size();
    // A file that grew since fstat grows the buffer as a vector does.
    const size_t room = out.capacity() > at ? std::min(kPiece, out.capacity() - at) : kPiece;
    // True only when the resize must reallocate an existing buffer; with no capacity yet there is
    // nothing to point into.
    if (at + room > out.capacity() && out.capacity() > 0 && beforeMove) beforeMove();
    try {
      out.resize(at + room);
    } catch (...) {
      if (beforeMove) beforeMove();
      throw;
    }
    const ssize_t n = ::read(fd, out.data() + at, room);
    if (n < 0 && errno == EINTR) {
      // The resize above added bytes that were never read; they must go, or the next round would
      // count them as content.
      out.resize(at);
      continue;
    }
    // Cuts the buffer to what arrived, with -1 counted as 0, so a read error returns the bytes
    // read so far.
    out.resize(at + static_cast<size_t>(std::max<ssize_t>(n, 0)));
    if (n <= 0) break;
    if (onPiece) onPiece(out, at);
  }
  return out;
}

namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the name at `path` is the file open as `fd`.
bool StillNamed(int fd, const std::string& path) {
  struct stat byFd {}, byName {};
  // lstat does not follow a symbolic link, so a link put at the name does not count as the file.
  return ::fstat(fd, &byFd) == 0 && ::lstat(path.c_str(), &byName) == 0 && SameFile(byFd, byName);
}

int FlockRetrying(int fd, int how) {
  int r;
  while ((r = ::flock(fd, how)) != 0 && errno == EINTR) {
  }
  return r;
}

}  // namespace

LockedTemporary LockedTemporary::Create(const std::string& target, mode_t mode, std::string* error) {
  static std::atomic<unsigned> counter{0};
  LockedTemporary t;
  // A cleaner may take a file in the moment between its creation and the
  // lock, and remove it: then the name is gone, and a fresh one is made.
  for (int tries = 0; tries < 16; ++tries) {
    // The pid separates processes and the shared counter separates threads and calls within one.
    std::string path = target + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      if (error) *error = std::string("open: ") + std::strerror(errno);
      return t;
    }
    // A second open has a lock of its own, so closing the writing descriptor later does not
    // release it. It needs a mode that lets the owner read.
    const int lockFd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (lockFd < 0 || FlockRetrying(lockFd, LOCK_EX) != 0) {
      // Saved first, because close may change errno.
      const int e = errno;
      if (lockFd >= 0) ::close(lockFd);
      ::close(fd);
      // The name vanished between the two opens, so another one is tried.
      if (e == ENOENT) continue;
      ::unlink(path.c_str());
      if (error) *error = std::string("lock: ") + std::strerror(e);
      return t;
    }
    struct stat written {}, locked {};
    // The lock counts only if the name, the locked file and the written file are all the same one.
    if (!StillNamed(lockFd, path) || ::fstat(fd, &written) != 0 || ::fstat(lockFd, &locked) != 0 ||
        !SameFile(written, locked)) {
      ::close(lockFd);
      ::close(fd);
      continue;
    }
    t._fd = fd;
    t._lockFd = lockFd;
    t._path = std::move(path);
    return t;
  }
  if (error) *error = "open: no free temporary name";
  return t;
}

LockedTemporary::LockedTemporary(LockedTemporary&& other) noexcept
    : _fd(std::exchange(other._fd, -1)),
      _lockFd(std::exchange(other._lockFd, -1)),
      _path(std::move(other._path)) {}

LockedTemporary& LockedTemporary::operator=(LockedTemporary&& other) noexcept {
  if (this != &other) {
    Close();
    _fd = std::exchange(other._fd, -1);
    _lockFd = std::exchange(other._lockFd, -1);
    _path = std::move(other._path);
  }
  return *this;
}

bool LockedTemporary::RenameOver(const std::string& target) {
  if (_fd >= 0) ::close(std::exchange(_fd, -1));
  const bool renamed = _lockFd >= 0 && ::rename(_path.c_str(), target.c_str()) == 0;
  // Close may overwrite errno, which the caller reports when the rename failed. The temporary
  // itself is left for the caller to remove.
  const int e = errno;
  Close();
  errno = e;
  return renamed;
}

void LockedTemporary::Discard() {
  // Removed while still locked, so no cleaner can act on the name in between.
  if (_lockFd >= 0) ::unlink(_path.c_str());
  Close();
}

void LockedTemporary::Close() {
  if (_fd >= 0) ::close(std::exchange(_fd, -1));
  if (_lockFd >= 0) ::close(std::exchange(_lockFd, -1));
}

bool RemoveIfUnlocked(const std::string& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // O_NONBLOCK keeps the open from hanging if the name has become a FIFO since the lstat.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // Held by the lock until the name is gone, so no writer can take it up
  // in between; a name that now means another file is left alone.
  const bool removed =
      FlockRetrying(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, file) && ::unlink(file.c_str()) == 0;
  ::close(fd);
  return removed;
}

std::vector<std::string> TemporariesBeside(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  // For "save.json" the prefix is "save.json.tmp.": "save.json.tmp.123" and "save.json.tmp.123.4"
  // match, "save.json.tmp.12x" and "save.json.tmp.123.4.5" do not.
  const std::string prefix = target.filename().string() + ".tmp.";
  const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::error_code ec;
  std::vector<std::string> stale;
  // A folder that cannot be read ends the loop without an exception, and the names found so far
  // are returned.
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
    stale.push_back(it->path().string());
  }
  return stale;
}

int RemoveStaleTemporaries(const std::string& path) {
  int removed = 0;
  for (const auto& file : TemporariesBeside(path)) removed += RemoveIfUnlocked(file) ? 1 : 0;
  return removed;
}

bool WriteAtomic(const std::string& path, std::string_view data, mode_t mode, std::string* error) {
  RemoveStaleTemporaries(path);
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    return false;
  };
  LockedTemporary tmp = LockedTemporary::Create(path, mode, error);
  if (!tmp.Valid()) return false;
  const char* p = data.data();
  size_t left = data.size();
  // write may take only part of the data, so the loop goes on from where it stopped. Empty data
  // skips it and gives an empty file.
  while (left > 0) {
    ssize_t n = ::write(tmp.Fd(), p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Discard makes system calls of its own, so errno is put back for fail to report.
      int e = errno;
      tmp.Discard();
      errno = e;
      return fail("write");
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // Must come before the rename, or a crash could leave the target's name on a file whose data
  // never reached the disk.
  if (::fsync(tmp.Fd()) != 0) {
    int e = errno;
    tmp.Discard();
    errno = e;
    return fail("fsync");
  }
  const std::string tmpPath = tmp.Path();
  if (!tmp.RenameOver(path)) {
    // RenameOver has already let go of the file, so it is removed by name.
    int e = errno;
    ::unlink(tmpPath.c_str());
    errno = e;
    return fail("rename");
  }
  auto dir = std::filesystem::path(path).parent_path();
  // Syncing the folder makes the rename itself durable. Its outcome does not change the result,
  // since the new file is already in place.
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
  // This check alone decides: an existing folder gives true, a regular file at the path false.
  return std::filesystem::is_directory(path, ec);
}

}  // namespace Platform::FileUtil
