/*
 * Keeps a call log and a table of methods told to fail; the two are independent, so failing calls
 * are logged too.
 */
#include "platform/sdk/SdkRecorder.h"

#include <algorithm>

namespace Platform {

SdkStatus SdkRecorder::Record(std::string method, std::vector<std::string> args) {
  // Looked up before the next line moves the name out; a search after it would use a moved-from
  // string.
  auto it = failing_.find(method);
  calls_.push_back({std::move(method), std::move(args)});
  if (it != failing_.end()) return SdkStatus::Failed(it->second);
  return {};
}

void SdkRecorder::Fail(const std::string& method, std::string error) { failing_[method] = std::move(error); }
void SdkRecorder::Succeed(const std::string& method) { failing_.erase(method); }

std::vector<std::string> SdkRecorder::Methods() const {
  std::vector<std::string> out;
  for (auto& c : calls_) out.push_back(c.method);
  return out;
}

int SdkRecorder::Count(const std::string& method) const {
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const SdkCall& c) { return c.method == method; }));
}

// Also forgets the told failures, so later calls succeed again.
void SdkRecorder::Reset() {
  calls_.clear();
  failing_.clear();
}

}  // namespace Platform
