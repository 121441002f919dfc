#pragma once
// Helpers shared by this folder's tests: temporary folders, files, running
// reference tools, bzip2 compression and deterministic test data.
#include <bzlib.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/TempFolder.h"

namespace SorvaHotTest {

using Bytes = std::vector<uint8_t>;

class TempDir {
 public:
  TempDir() : _path(Testkit::MakeTempFolder("sorva-hot")) {}
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
  }
  std::string operator/(const std::string& name) const { return (std::filesystem::path(_path) / name).string(); }
  const std::string& path() const { return _path; }

 private:
  std::string _path;
};

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command; returns its exit status and fills *out with stdout.
inline int RunTool(const std::string& command, std::string* out = nullptr) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0) text.append(buf, n);
  int status = pclose(p);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline Bytes Bzip2(const Bytes& data, int blockSize100k = 9) {
  unsigned int len = static_cast<unsigned int>(data.size() + data.size() / 100 + 600);
  Bytes out(len);
  int rc = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &len,
                                    data.empty() ? const_cast<char*>("")
                                                 : const_cast<char*>(reinterpret_cast<const char*>(data.data())),
                                    static_cast<unsigned int>(data.size()), blockSize100k, 0, 0);
  EXPECT_EQ(rc, BZ_OK);
  out.resize(len);
  return out;
}

// Bytes that compress like program code: runs of a small vocabulary of
// instruction-like words mixed with noise.
inline Bytes CodeLike(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> words(512);
  for (auto& w : words) w = rng();
  Bytes out;
  out.reserve(n + 8);
  while (out.size() < n) {
    uint32_t w = (rng() % 8 == 0) ? rng() : words[rng() % words.size()];
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
  }
  out.resize(n);
  return out;
}

// What happened to one name in a folder, seen through inotify: a file that
// is replaced by a rename over it shows only IN_MOVED_TO; one deleted or
// rewritten in place shows IN_DELETE, IN_MODIFY or IN_CLOSE_WRITE.
class FolderWatch {
 public:
  explicit FolderWatch(const std::string& folder) : _fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    inotify_add_watch(_fd, folder.c_str(), IN_ALL_EVENTS);
  }
  ~FolderWatch() { ::close(_fd); }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  // The union of the event masks seen for `name` so far.
  uint32_t EventsFor(const std::string& name) {
    alignas(inotify_event) char buf[65536];
    for (;;) {
      ssize_t n = ::read(_fd, buf, sizeof(buf));
      if (n <= 0) break;
      for (char* p = buf; p < buf + n;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        if (e->len > 0) _seen[std::string(e->name)] |= e->mask;
        p += sizeof(inotify_event) + e->len;
      }
    }
    return _seen[name];
  }

 private:
  int _fd;
  std::map<std::string, uint32_t> _seen;
};

inline Bytes Random(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

}  // namespace SorvaHotTest
