// Replies of the SSO servers: the probe reply, the content-delivery reply
// of the testers and the start-up's query reply, all from the same bytes.
#include <cstdint>
#include <string>

#include "netprobe/RespondObject.h"
#include "startup/HybridStart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (auto r = SorvaHot::SSOTester::RespondObject::Parse(text)) r->Print();
  if (auto r = SorvaHybrid::RespondObjectCDN::Parse(text)) r->Print();
  SorvaHybrid::HybridStart::RespondObject::Parse(text);
  return 0;
}
