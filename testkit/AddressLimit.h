#pragma once
// Runs a piece of a test in a forked child whose address space (RLIMIT_AS)
// may grow by at most `budget` bytes past what the process already maps, so
// a reader that reserves what a hostile header claims fails there and not in
// the rest of the test binary. Fork it early in a test, before threads of
// the test itself run.
#include <cstddef>
#include <functional>
#include <string>

namespace Testkit {

struct AddressLimitOutcome {
  bool ran = false;          // the child ran and exited on its own
  int exitCode = -1;         // 0: body returned true, 1: false, 2: bad_alloc, 3: other exception
  int signal = 0;            // the signal that ended the child, if any
  std::string Describe() const;
  bool Passed() const { return ran && exitCode == 0; }
};

// Why address-space limits cannot be used in this build ("" when they can):
// ASan and TSan reserve terabytes of shadow memory up front.
std::string AddressLimitUnavailable();

AddressLimitOutcome RunUnderAddressLimit(size_t budget, const std::function<bool()>& body);

}  // namespace Testkit

// In a GoogleTest body: skips the test, with the reason, where address-space
// limits cannot be used.
#define SORVA_SKIP_WITHOUT_ADDRESS_LIMIT()                                             \
  if (const std::string why = ::Testkit::AddressLimitUnavailable(); !why.empty()) \
  GTEST_SKIP() << why
