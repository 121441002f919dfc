#include "base/HybridDefines.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace SorvaHybrid {
namespace {

// Whether a descriptor other than (our pid, ownFd) of a process we may
// inspect holds the file (dev, ino) open. Used where the kernel refuses file
// leases.
bool OpenElsewhere(dev_t dev, ino_t ino, int ownFd) {
  DIR* proc = ::opendir("/proc");
  if (!proc) return false;
  const std::string self = std::to_string(::getpid());
  const std::string own = std::to_string(ownFd);
  bool found = false;
  while (dirent* p = ::readdir(proc)) {
    if (found) break;
    if (p->d_name[0] < '0' || p->d_name[0] > '9') continue;
    const std::string base = std::string("/proc/") + p->d_name + "/fd/";
    DIR* fds = ::opendir(base.c_str());
    if (!fds) continue;
    while (dirent* f = ::readdir(fds)) {
      if (f->d_name[0] == '.' || (self == p->d_name && own == f->d_name)) continue;
      struct stat st {};
      if (::stat((base + f->d_name).c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino) {
        found = true;
        break;
      }
    }
    ::closedir(fds);
  }
  ::closedir(proc);
  return found;
}

}  // namespace

bool HybridDefines::IsFileOccupied(const std::string& filePath) {
  struct stat st {};
  if (::stat(filePath.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  int fd = ::open(filePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return true;
  // An open that allows no sharing fails while anybody else has the file
  // open. The kernel's exclusive lease asks exactly that: it is refused
  // (EAGAIN) while any other descriptor, in any process, holds the file.
  bool occupied = false;
  if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
  } else if (errno == EAGAIN) {
    occupied = true;
  } else {
    struct stat own {};
    occupied = ::fstat(fd, &own) != 0 || OpenElsewhere(own.st_dev, own.st_ino, fd);
  }
  ::close(fd);
  return occupied;
}

}  // namespace SorvaHybrid
