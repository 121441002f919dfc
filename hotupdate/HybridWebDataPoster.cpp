/*
 * Sends the form as one HTTP POST per run of the operation and reports the outcome in two ways:
 * Succeed() tells the base class that the attempt worked, and the result code stays readable
 * afterwards. The URL and form checks run after the inherited ones.
 */
#include "hotupdate/HybridWebDataPoster.h"

#include "hotupdate/HybridDataReader.h"
#include "platform/net/HttpRequest.h"

namespace SorvaHybrid {

HybridWebDataPoster::HybridWebDataPoster(std::string url, std::shared_ptr<const Platform::WebForm> data,
                                         int retryCount, float timeout, bool checkInput)
    : HybridDataOperator(retryCount, timeout, checkInput), _url(std::move(url)), _data(std::move(data)) {}

void HybridWebDataPoster::DoCheckInput() {
  HybridDataOperator::DoCheckInput();
  CheckFail(_url.empty(), "Post data failed url is null or empty");
  CheckFail(!_data, "Post data failed data is null");
}

Platform::Routine HybridWebDataPoster::OperationAction() {
  // A null form is sent as an empty one, so the pointer is dereferenced only when it is set.
  auto request = Platform::HttpRequest::Post(_url, _data ? *_data : Platform::WebForm());
  request.SetTimeout(RequestTimeoutSeconds(Timeout()));
  request.Send();
  co_await AwaitRequest(request);
  // The request timeout bounds the attempt; no deadline check here.
  while (request.result() == Platform::HttpResult::InProgress) co_await Platform::WaitForSeconds(_WAIT_DELTA);
  if (request.result() == Platform::HttpResult::Success) Succeed();
  // Copied out before the request is disposed, for failed attempts as well as successful ones.
  _resultCode = request.result();
  SafeDispose(request, [&] { request.Abort(); });
}

}  // namespace SorvaHybrid
