#pragma once
// Test helper: runs a shell command and returns its standard output.
#include <array>
#include <cstdio>
#include <string>

namespace Testkit {

// <status> is pclose's result (0 when the command exited with 0).
inline std::string Shell(const std::string& cmd, int* status) {
  std::string out;
  *status = -1;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  std::array<char, 65536> buf{};
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  *status = ::pclose(p);
  return out;
}

}  // namespace Testkit
