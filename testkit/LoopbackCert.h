#pragma once
// A self-signed certificate for 127.0.0.1 (EC P-256, SAN IP:127.0.0.1), made
// in memory with OpenSSL at test time.
#include <string>

namespace Testkit {

struct LoopbackCert {
  std::string certPem;
  std::string keyPem;

  static LoopbackCert SelfSigned();
  bool Valid() const { return !certPem.empty() && !keyPem.empty(); }
};

}  // namespace Testkit
