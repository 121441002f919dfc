/*
 * Puts the platform layer into a known state for a test and gives it files, shell tools and
 * console text to check against. Building an Env changes process-wide state, so it must come
 * before the bridge calls under test, and two should not overlap. Its destructor removes the
 * folder and leaves the platform settings as they are.
 */
#pragma once
// Test-only helpers of the bridge tests: a fresh persistent folder with the
// Java bridge present and a test identity key, and a way to run reference
// tools.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "base/Bytes.h"
#include "bridge/BridgeSettings.h"
#include "platform/android/JavaHost.h"
#include "platform/engine/Application.h"
#include "platform/engine/Console.h"
#include "platform/engine/PlayerPrefs.h"
#include "platform/engine/Resources.h"
#include "testkit/TempFolder.h"

namespace bridgetest {

inline constexpr const char* kTestKey = "Tk4Identity0Key9";

class Env {
 public:
  explicit Env(const std::string& identityKey = kTestKey) {
    dir_ = Testkit::MakeTempFolder("sorva-bridge");
    Platform::Application::Reset();
    Platform::Application::SetPersistentDataPath(dir_);
    Platform::Application::SetPlatform(Platform::RuntimePlatform::Android);
    Platform::PlayerPrefs::Reload();
    Platform::JavaHost::Reset();
    // The key goes into the JSON text as it stands, so it must hold nothing that needs escaping,
    // such as a quote or a backslash.
    Platform::Resources::Install("BridgeSettings", "{\"_identityKey\": \"" + identityKey + "\", \"_attributionHost\": \"af.example.test\"}");
    SorvaHot::BridgeSettings::Unload();
    Platform::Console::SetEcho(false);
  }
  // A copy would remove the same folder a second time, and under the feet of the other object.
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;
  ~Env() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& dir() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }
  // A missing file reads as "", just like an empty one; Exists tells them apart.
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Write(const std::string& name, const std::string& content) const {
    // The temporary stream closes at the end of the statement, so the content can be read back as
    // soon as Write returns. Earlier content is replaced.
    std::ofstream(Path(name), std::ios::binary) << content;
  }
  int Mode(const std::string& name) const {
    struct stat st {};
    // Permission bits alone, so a regular file with st_mode 0100600 gives 0600; -1 means stat
    // failed.
    return stat(Path(name).c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
  }

 private:
  std::string dir_;
};

inline bool HaveTool(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

// Runs a shell command; its standard output, and the exit status in *status.
inline std::string Run(const std::string& cmd, int* status = nullptr) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  int st = pclose(p);
  // A command ended by a signal has no exit status and gives -1.
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

// The console lines captured since StartCapture.
inline std::vector<std::string> Lines() {
  std::vector<std::string> out;
  for (auto& l : Platform::Console::Captured()) out.push_back(l.text);
  return out;
}

inline std::string Hex(const SorvaHot::Bytes& b) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (auto c : b) {
    // High half first: 0xa5 becomes "a5".
    s.push_back(d[c >> 4]);
    s.push_back(d[c & 15]);
  }
  return s;
}
inline std::string Hex(const std::string& s) { return Hex(SorvaHot::Bytes(s.begin(), s.end())); }

}  // namespace bridgetest
