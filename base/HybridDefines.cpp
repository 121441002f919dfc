#include "base/HybridDefines.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace SorvaHybrid {
namespace {

// Whether any descriptor of a process we may inspect holds the file (dev,
// ino) open for writing. Used where the kernel refuses file leases.
bool OpenForWritingSomewhere(dev_t dev, ino_t ino) {
  DIR* proc = ::opendir("/proc");
  if (!proc) return false;
  bool found = false;
  while (dirent* p = ::readdir(proc)) {
    if (found) break;
    if (p->d_name[0] < '0' || p->d_name[0] > '9') continue;
    const std::string base = std::string("/proc/") + p->d_name;
    DIR* fds = ::opendir((base + "/fd").c_str());
    if (!fds) continue;
    while (dirent* f = ::readdir(fds)) {
      if (f->d_name[0] == '.') continue;
      struct stat st {};
      if (::stat((base + "/fd/" + f->d_name).c_str(), &st) != 0 || st.st_dev != dev || st.st_ino != ino) continue;
      if (FILE* info = std::fopen((base + "/fdinfo/" + f->d_name).c_str(), "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, info)) {
          unsigned flags = 0;
          if (std::sscanf(line, "flags: %o", &flags) == 1) {
            if ((flags & O_ACCMODE) != O_RDONLY) found = true;
            break;
          }
        }
        std::fclose(info);
      }
      if (found) break;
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
  // A read lease is refused (EAGAIN) exactly while some process has the file
  // open for writing.
  bool occupied = false;
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
  } else if (errno == EAGAIN) {
    occupied = true;
  } else {
    struct stat own {};
    occupied = ::fstat(fd, &own) != 0 || OpenForWritingSomewhere(own.st_dev, own.st_ino);
  }
  ::close(fd);
  return occupied;
}

}  // namespace SorvaHybrid
