#pragma once
// What the vendor SDK stand-ins share: each keeps a recorder of the calls it
// received (method and arguments as texts) and can be told to fail a method,
// which then answers with a failure status until told otherwise. The secret
// arguments (app keys, developer keys) are recorded only as "<set>" or "".
// Main thread.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

struct SdkStatus {
  bool ok = true;
  std::string error;
  explicit operator bool() const { return ok; }
  static SdkStatus Failed(std::string e) { return {false, std::move(e)}; }
};

struct SdkCall {
  std::string method;
  std::vector<std::string> args;
  bool operator==(const SdkCall&) const = default;
};

class SdkRecorder {
 public:
  // Records the call; the failure status when the method was told to fail.
  SdkStatus Record(std::string method, std::vector<std::string> args = {});
  void Fail(const std::string& method, std::string error);
  void Succeed(const std::string& method);
  const std::vector<SdkCall>& Calls() const { return calls_; }
  std::vector<std::string> Methods() const;
  int Count(const std::string& method) const;
  void Reset();

  static std::string Secret(const std::string& value) { return value.empty() ? "" : "<set>"; }
  static std::string Flag(bool v) { return v ? "true" : "false"; }

 private:
  std::vector<SdkCall> calls_;
  std::map<std::string, std::string> failing_;
};

}  // namespace Platform
