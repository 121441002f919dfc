/*
 * Gives the bench drivers whole-file reads and writes, shell commands, a median timer and a cache
 * folder. The helpers share no state, and file errors are not reported: a failed read yields an
 * empty or shortened buffer, so callers must check sizes or contents themselves.
 */
#pragma once
// Small helpers for the side-by-side timed drivers.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace SorvaBench {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadFile(const std::string& path) {
  Bytes out;
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return out;
  struct stat st {};
  ::fstat(fd, &st);
  out.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < out.size()) {
    ssize_t r = ::read(fd, out.data() + got, out.size() - got);
    // End of file and a read error both stop here; the resize below then drops the unfilled tail.
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  ::close(fd);
  out.resize(got);
  return out;
}

inline void WriteFile(const std::string& path, const uint8_t* data, size_t n) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n));
}

inline int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  // A command killed by a signal gives -1, so comparing with 0 covers that too.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Median wall time in seconds of `runs` calls.
inline double MedianSeconds(int runs, const std::function<void()>& body) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    auto a = std::chrono::steady_clock::now();
    body();
    auto b = std::chrono::steady_clock::now();
    t.push_back(std::chrono::duration<double>(b - a).count());
  }
  std::sort(t.begin(), t.end());
  // For an even count this is the upper middle value: 4 runs give index 2. It needs at least one
  // run.
  return t[t.size() / 2];
}

inline std::string CacheDir() {
  std::string dir = SORVA_BENCH_CACHE;
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace SorvaBench
