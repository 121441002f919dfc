#include "netprobe/SSOTesterHttpWebRequest.h"

#include <mutex>

#include "base/RuntimeData.h"
#include "platform/net/HttpEngine.h"

namespace SorvaHot::SSOTester {

SSOTesterHttpWebRequest::SSOTesterHttpWebRequest() {
  static std::once_flag once;
  std::call_once(once, [] {
    const int wanted = static_cast<int>(SorvaBuild::RuntimeData::ServerSSOUrls().size());
    if (Platform::HttpEngine::MaxConnectionsPerHost() < wanted) Platform::HttpEngine::SetMaxConnectionsPerHost(wanted);
  });
}

}  // namespace SorvaHot::SSOTester
