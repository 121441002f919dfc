#pragma once
// Test helper: fresh temporary folders and files under $TMPDIR (or /tmp).
// A folder or file that cannot be made throws with the reason, so the test
// fails there (GoogleTest reports the exception) instead of working in, and
// later emptying, a folder other processes share.
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Testkit {

// The folder temporary files go in: $TMPDIR when set, else /tmp.
inline std::string TempRoot() {
  const char* dir = std::getenv("TMPDIR");
  std::string root = dir && *dir ? dir : "/tmp";
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

// Makes "<root>/<prefix>-XXXXXX" and returns its path.
inline std::string MakeTempFolder(std::string_view prefix) {
  std::string tmpl = TempRoot() + "/" + std::string(prefix) + "-XXXXXX";
  if (!::mkdtemp(tmpl.data()))
    throw std::runtime_error("cannot make a temporary folder " + tmpl + ": " + std::strerror(errno));
  return tmpl;
}

// Makes an empty file "<root>/<prefix>-XXXXXX" and returns its path.
inline std::string MakeTempFile(std::string_view prefix) {
  std::string tmpl = TempRoot() + "/" + std::string(prefix) + "-XXXXXX";
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) throw std::runtime_error("cannot make a temporary file " + tmpl + ": " + std::strerror(errno));
  ::close(fd);
  return tmpl;
}

}  // namespace Testkit
