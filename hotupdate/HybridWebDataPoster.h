#pragma once
// Posts a form to a URL and keeps the request client's result code.
#include <memory>
#include <string>

#include "hotupdate/HybridDataOperator.h"
#include "platform/net/HttpResult.h"
#include "platform/net/WebForm.h"

namespace SorvaHybrid {

class HybridWebDataPoster : public HybridDataOperator {
 public:
  HybridWebDataPoster(std::string url, std::shared_ptr<const Platform::WebForm> data, int retryCount, float timeout,
                      bool checkInput);
  const std::string& Url() const { return _url; }
  const std::shared_ptr<const Platform::WebForm>& Data() const { return _data; }
  // 0 in progress, 1 success, 2 connection, 3 protocol, 4 data processing.
  Platform::HttpResult ResultCode() const { return _resultCode; }
  std::string LogTag() const override { return "HybridWebDataPoster"; }

 protected:
  Platform::Routine OperationAction() override;
  void DoCheckInput() override;

 private:
  std::string _url;
  std::shared_ptr<const Platform::WebForm> _data;
  Platform::HttpResult _resultCode = Platform::HttpResult::InProgress;
};

}  // namespace SorvaHybrid
