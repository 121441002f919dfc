/*
 * Copies a file by way of a temporary file that is renamed over the target; decode and encode are
 * the same operation. The functions here do not take LockObj, so running one at a time is up to
 * the caller.
 */
#include "hotupdate/Lzma.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace SorvaHot {

std::mutex lzma::LockObj;

namespace {

// write may take fewer bytes than offered: if 4 of 10 are taken, the next round offers the other
// 6. An interrupted call is repeated.
bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool CopyFile(const std::string& inPath, const std::string& outPath) {
  int in = ::open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  // Being in the same folder keeps the rename within one file system. mkstemp replaces the six X
  // characters in place.
  std::string tmp = outPath + ".XXXXXX";
  int out = ::mkstemp(tmp.data());
  if (out < 0) {
    ::close(in);
    return false;
  }
  // mkstemp creates the file readable by its owner only; this opens it for reading by others.
  bool ok = ::fchmod(out, 0644) == 0;
  std::vector<char> buf(1 << 20);
  while (ok) {
    ssize_t r = ::read(in, buf.data(), buf.size());
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) ok = false;
    // End of file leaves ok true, a read error has just made it false.
    if (r <= 0) break;
    ok = WriteAll(out, buf.data(), static_cast<size_t>(r));
  }
  // The data must be on disk before the rename, or a crash could leave the final name on
  // incomplete content.
  ok = ok && ::fsync(out) == 0;
  // close stands first so that it runs even when ok is already false.
  ok = (::close(out) == 0) && ok;
  ::close(in);
  ok = ok && ::rename(tmp.c_str(), outPath.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  std::string folder = std::filesystem::path(outPath).parent_path().string();
  // Flushing the folder makes the rename itself durable. A failure here is ignored because the
  // file is already in place.
  int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

int Copy(const std::string& inPath, const std::string& outPath) {
  // Strings, the buffer and the path allocate and may throw; callers get -5 instead.
  try {
    return CopyFile(inPath, outPath) ? 1 : -5;
  } catch (...) {
    return -5;
  }
}

}  // namespace

int lzma::LzmaUtilDecode(const std::string& inPath, const std::string& outPath, bool) { return Copy(inPath, outPath); }

int lzma::LzmaUtilEncode(const std::string& inPath, const std::string& outPath, bool) { return Copy(inPath, outPath); }

}  // namespace SorvaHot
