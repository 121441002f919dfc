#pragma once
// Test support: a name lookup that answers only when the test says so, so a
// lookup can take as long as a test needs (seconds, or never).
#include <string>
#include <utility>
#include <vector>

#include "netprobe/HybridNetworkUrlTester.h"

namespace SorvaHybrid::Testing {

class FakeHostResolver : public HostResolver {
 public:
  void Resolve(const std::string& name, Done done) override {
    names.push_back(name);
    pending.push_back(std::move(done));
  }
  std::vector<std::string> names;
  std::vector<Done> pending;
};

}  // namespace SorvaHybrid::Testing
