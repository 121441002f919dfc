#pragma once
// The "ssoGetIP" probe shared by the two HTTP tester types: a POST with an
// empty body, passed when the reply record says succ. Reply bodies are
// capped: the records are a few hundred bytes, so a huge body is an error.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "netprobe/SSOTesterBase.h"
#include "platform/net/HttpRequest.h"

namespace SorvaHot::SSOTester {

inline constexpr uint64_t kMaxProbeReplyBytes = 256 * 1024;

template <class Self, class Reply>
class SSOHttpTester : public SSOTesterBase<Self> {
 public:
  // The parsed reply of the last finished attempt.
  std::shared_ptr<const Reply> ResultObject() const { return _resultObject.load(std::memory_order_acquire); }

  bool Passed() const override {
    if (!SSOTesterRecord::Passed()) return false;
    auto reply = ResultObject();
    return reply && reply->succ;
  }

 protected:
  void DoStartTest() override {
    auto request = Platform::HttpRequest::Post(this->Url(), std::string(), "text/html;charset=UTF-8");
    request.SetRequestHeader("Accept", "*/*");
    request.SetMaxBodySize(kMaxProbeReplyBytes);
    const uint64_t attempt = this->CurrentAttempt();
    // The completion holds the tester: a probe of a replaced set may still end.
    auto self = std::static_pointer_cast<Self>(this->shared_from_this());
    request.OnCompleted([self, attempt](const Platform::HttpRequest& done) { self->Completed(attempt, done); });
    {
      std::lock_guard<std::mutex> lock(_rm);
      _request = request;
    }
    if (!request.Send()) {
      DropRequest();
      this->FinishTest(TestStatus::Error, "Exception: " + request.error(), std::nullopt);
    }
  }

  void DoStopTest() override {
    if (!this->Finished()) this->FinishTest(TestStatus::Timeout, "Time out", std::nullopt);
    std::optional<Platform::HttpRequest> request;
    {
      std::lock_guard<std::mutex> lock(_rm);
      request.swap(_request);
    }
    if (request) request->Abort();
  }

  void OnReset() override { _resultObject.store(nullptr, std::memory_order_release); }

  // Parsed before Finished is published, so Passed is right the moment a
  // tester reads as finished.
  void OnFinishing(const std::optional<std::string>& result) override {
    if (result && !result->empty()) {
      if (auto reply = Reply::Parse(*result))
        _resultObject.store(std::make_shared<const Reply>(std::move(*reply)), std::memory_order_release);
    }
  }

 private:
  void Completed(uint64_t attempt, const Platform::HttpRequest& done) {
    if (attempt != this->CurrentAttempt()) return;  // an older attempt: not ours to finish
    DropRequest();
    if (this->Finished()) return;
    if (done.result() == Platform::HttpResult::Success)
      this->FinishAttempt(attempt, TestStatus::Success, std::nullopt, done.text());
    else
      this->FinishAttempt(attempt, TestStatus::Error, "Exception: " + done.error(), std::nullopt);
  }

  void DropRequest() {
    std::lock_guard<std::mutex> lock(_rm);
    _request.reset();
  }

  std::atomic<std::shared_ptr<const Reply>> _resultObject;
  std::mutex _rm;
  std::optional<Platform::HttpRequest> _request;
};

}  // namespace SorvaHot::SSOTester
