#pragma once
// Runs a piece of a TLS test in a forked child that trusts one loopback
// certificate through the clients' normal verification: the child gets a
// private mount namespace in which the system CA bundle is replaced by that
// certificate. Needs root (CAP_SYS_ADMIN); fork before the test's own
// threads run.
#include <functional>
#include <string>

#include "testkit/LoopbackCert.h"

namespace Testkit {

struct TrustedCertOutcome {
  std::string skipped;  // why the child could not be set up ("" when it ran)
  int code = -1;        // the body's result, or -1 when the child died
};

// `body` returns 0 for success, any other value for a failure (and says why
// on stderr).
TrustedCertOutcome RunTrustingCert(const LoopbackCert& cert, const std::function<int()>& body);

}  // namespace Testkit
