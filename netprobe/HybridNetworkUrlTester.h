#pragma once
// Checks that one address of an IPv4/IPv6 pair ("address:port" texts)
// resolves. The owner calls DoTest with a callback and TestUpdate once per
// frame; the lookup runs off the main thread and gives up after 8 s of frame
// time. Exactly one of the lookup and the time limit ends a test; a lookup
// that comes back later, or after the tester is gone, changes nothing.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace SorvaHybrid {

// Asynchronous name lookup. The real one runs getaddrinfo on a pool thread;
// tests install their own.
class HostResolver {
 public:
  using Done = std::function<void(std::optional<std::vector<std::string>> addresses, std::string error)>;
  // The error text of a lookup that found the name has no address (rather
  // than failing to ask).
  static constexpr const char* _NO_ADDRESS = "the name has no address";
  virtual ~HostResolver() = default;
  // Calls <done> once, from any thread: the addresses as texts, or none and
  // an error text.
  virtual void Resolve(const std::string& name, Done done) = 0;

  static std::shared_ptr<HostResolver> Current();
  static void Install(std::shared_ptr<HostResolver> resolver);  // nullptr: the real one
};

class HybridNetworkUrlTester {
 public:
  class UrlCandidate {
   public:
    const std::string& Url() const { return _url; }
    const std::string& Address() const { return _address; }
    bool IsValid() const { return _isValid; }
    void SetUrl(const std::optional<std::string>& url);

   private:
    std::string _url;
    std::string _address;
    bool _isValid = false;
  };

  static inline float TEST_DURATION = 8;

  HybridNetworkUrlTester();
  ~HybridNetworkUrlTester();
  HybridNetworkUrlTester(const HybridNetworkUrlTester&) = delete;
  HybridNetworkUrlTester& operator=(const HybridNetworkUrlTester&) = delete;

  void Init(const std::optional<std::string>& ipv4Url, const std::optional<std::string>& ipv6Url, bool preferV6);
  void DoTest(std::function<void()> callback);
  void TestUpdate();
  bool Testing() const;
  // Outcome of the last test, final once its callback has run.
  bool bTestSuccess() const;

  const UrlCandidate& Ipv4() const { return _ipv4; }
  const UrlCandidate& Ipv6() const { return _ipv6; }

 private:
  // What a lookup completion may touch: shared, so it outlives the tester.
  struct Run;
  struct Shared {
    std::atomic<bool> testing{false};
    std::atomic<bool> success{false};
    std::atomic<float> testDuration{0};
    std::mutex m;
    std::shared_ptr<Run> current;  // the pending lookup (_tempResult)
    std::function<void()> callback;
  };
  static void End(const std::shared_ptr<Shared>& s, const std::shared_ptr<Run>& run, bool success);

  UrlCandidate _ipv4;
  UrlCandidate _ipv6;
  bool _valid = false;
  std::shared_ptr<Shared> _s;
};

}  // namespace SorvaHybrid
