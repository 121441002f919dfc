#pragma once
// Test-only helpers of this folder: run a reference tool, a temporary folder.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "testkit/TempFolder.h"

namespace SorvaTest {

inline bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs `sh -c command` with `input` on its standard input; its standard output.
inline std::string RunTool(const std::string& command, std::string_view input = {}) {
  const std::string path = Testkit::MakeTempFile("sorva-tool-in");
  std::ofstream(path, std::ios::binary).write(input.data(), static_cast<std::streamsize>(input.size()));
  std::string out;
  if (FILE* p = ::popen(("(" + command + ") < " + path).c_str(), "r")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  ::unlink(path.c_str());
  return out;
}

// Lower-case hex of bytes, as xxd -p and Python's bytes.hex() write it.
template <class Bytes>
std::string Hex(const Bytes& bytes) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (auto b : bytes) {
    const auto c = static_cast<unsigned char>(b);
    s += {d[c >> 4], d[c & 15]};
  }
  return s;
}

inline std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

class TempDir {
 public:
  TempDir() : path_(Testkit::MakeTempFolder("sorva-base")) {}
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, std::string_view data) {
  std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

}  // namespace SorvaTest
