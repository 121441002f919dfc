#pragma once
// The start-up's HTTP tester: "ssoGetIP" against every SSO base URL; the set
// the start-up, the error reporter and the login panel read.
#include "netprobe/RespondObject.h"
#include "netprobe/SSOHttpTester.h"

namespace SorvaHot::SSOTester {

class SSOTesterHttpWebRequest : public SSOHttpTester<SSOTesterHttpWebRequest, RespondObject> {
 public:
  // The first one raises the client's per-server connection limit to the
  // number of configured SSO base URLs, so every probe runs at once.
  SSOTesterHttpWebRequest();
  std::string TesterName() const override { return "HttpWebRequest"; }
};

}  // namespace SorvaHot::SSOTester
