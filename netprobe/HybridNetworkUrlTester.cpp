/*
 * Runs one name lookup against a limit counted in frame time and reports the outcome through a
 * callback. DoTest publishes a fresh Run as the current one and hands the resolver a completion;
 * that completion or TestUpdate then calls End, which settles the outcome under the mutex. The
 * completion holds the shared state only weakly, so a destroyed tester is not kept alive by its
 * lookup. The callback runs on whichever thread ends the test, or inside DoTest when there is no
 * valid candidate.
 */
#include "netprobe/HybridNetworkUrlTester.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include "base/Logger.h"
#include "platform/engine/ThreadPool.h"
#include "platform/engine/Time.h"

namespace SorvaHybrid {
namespace {

class GetaddrinfoResolver final : public HostResolver {
 public:
  void Resolve(const std::string& name, Done done) override {
    // The name and the completion are captured by value because the job outlives this call.
    Platform::ThreadPool::Run([name, done = std::move(done)] {
      addrinfo hints{};
      hints.ai_family = AF_UNSPEC;
      // Naming one socket type keeps getaddrinfo from listing the same address once per type.
      hints.ai_socktype = SOCK_STREAM;
      addrinfo* res = nullptr;
      const int rc = getaddrinfo(name.c_str(), nullptr, &hints, &res);
      if (rc != 0) {
        // Both codes mean that the name has no address, so they share one text that callers can
        // tell apart from a failed query.
        done(std::nullopt, rc == EAI_NONAME || rc == EAI_NODATA ? _NO_ADDRESS : gai_strerror(rc));
        return;
      }
      std::vector<std::string> out;
      for (addrinfo* a = res; a; a = a->ai_next) {
        char buf[INET6_ADDRSTRLEN] = {};
        if (a->ai_family == AF_INET)
          inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr, buf, sizeof buf);
        else if (a->ai_family == AF_INET6)
          inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr, buf, sizeof buf);
        // An entry of another family leaves the buffer empty and is added as an empty text, which
        // is why the tester also checks the first text.
        out.emplace_back(buf);
      }
      freeaddrinfo(res);
      done(std::move(out), "");
    });
  }
};

// Guards only the pointer. Callers get a shared copy, so replacing the resolver does not destroy
// one that is still in use.
std::mutex g_resolverMutex;
std::shared_ptr<HostResolver> g_resolver;

}  // namespace

std::shared_ptr<HostResolver> HostResolver::Current() {
  std::lock_guard<std::mutex> lock(g_resolverMutex);
  if (!g_resolver) g_resolver = std::make_shared<GetaddrinfoResolver>();
  return g_resolver;
}

void HostResolver::Install(std::shared_ptr<HostResolver> resolver) {
  std::lock_guard<std::mutex> lock(g_resolverMutex);
  g_resolver = std::move(resolver);
}

// One object per started lookup. Its identity tells a current completion from an old one, and the
// flag records that it is settled.
struct HybridNetworkUrlTester::Run {
  std::atomic<bool> ended{false};
};

void HybridNetworkUrlTester::UrlCandidate::SetUrl(const std::optional<std::string>& url) {
  // The same text keeps the values already derived from it; nullopt always goes on to reset the
  // candidate.
  if (url && *url == _url) return;
  _isValid = false;
  _url.clear();
  _address.clear();
  if (!url || url->empty()) return;
  _url = *url;
  const auto colon = _url.rfind(':');
  _address = (colon != std::string::npos && colon != 0) ? _url.substr(0, colon) : _url;
  _isValid = !_address.empty();
}

HybridNetworkUrlTester::HybridNetworkUrlTester() : _s(std::make_shared<Shared>()) {}

// The callback is dropped without being run.
HybridNetworkUrlTester::~HybridNetworkUrlTester() {
  // A lookup still out is abandoned: its completion finds the run ended.
  std::lock_guard<std::mutex> lock(_s->m);
  if (_s->current) _s->current->ended = true;
  _s->current.reset();
  _s->callback = nullptr;
}

// Has to come before DoTest: until then no candidate is valid and a test ends at once as failed.
void HybridNetworkUrlTester::Init(const std::optional<std::string>& ipv4Url, const std::optional<std::string>& ipv6Url,
                                  bool preferV6) {
  (void)preferV6;  // IPv6 is always tried first
  _ipv4.SetUrl(ipv4Url);
  _ipv6.SetUrl(ipv6Url);
  _s->success = false;
  _valid = _ipv4.IsValid() || _ipv6.IsValid();
}

bool HybridNetworkUrlTester::Testing() const { return _s->testing.load(); }
bool HybridNetworkUrlTester::bTestSuccess() const { return _s->success.load(); }

// The lookup passes its own run; the time limit and the case without a candidate pass null, which
// ends whatever is current.
void HybridNetworkUrlTester::End(const std::shared_ptr<Shared>& s, const std::shared_ptr<Run>& run, bool success) {
  std::function<void()> callback;
  {
    std::lock_guard<std::mutex> lock(s->m);
    if (run) {
      // The exchange lets only the first caller through, and the comparison rejects a run that a
      // later DoTest has replaced.
      if (run->ended.exchange(true) || s->current != run) return;  // the other side ended it
    } else if (s->current) {
      s->current->ended = true;
    }
    s->current.reset();
    s->success = success;
    s->testing = false;
    s->testDuration = 0;
    callback = std::move(s->callback);
    s->callback = nullptr;
  }
  // Called after the lock is released and the state is written, so the callback reads the final
  // outcome and may call DoTest, which takes the same mutex.
  if (callback) callback();
}

void HybridNetworkUrlTester::DoTest(std::function<void()> callback) {
  _s->success = false;
  {
    std::lock_guard<std::mutex> lock(_s->m);
    _s->callback = std::move(callback);
  }
  if (!_valid) {
    End(_s, nullptr, false);
    return;
  }
  const std::string address = _ipv6.IsValid() ? _ipv6.Address() : _ipv4.Address();
  auto run = std::make_shared<Run>();
  {
    std::lock_guard<std::mutex> lock(_s->m);
    // The run and the testing flag are set before Resolve, because an answer can come at once: End
    // refuses a run that is not current, and a flag set later would stay on after the test.
    _s->current = run;
  }
  _s->testing = true;
  _s->testDuration = 0;
  std::weak_ptr<Shared> weak = _s;
  HostResolver::Current()->Resolve(
      address, [weak, run](std::optional<std::vector<std::string>> addresses, std::string error) {
        (void)error;
        auto s = weak.lock();
        // An early exit that spares the log lines; End repeats the check under the lock.
        if (!s || run->ended.load()) return;
        SorvaHot::Logger::LogYellow("NetworkUrlTester test respond.");
        if (!addresses) {
          SorvaHot::Logger::Log("NetworkUrlTester get list fail.");
          End(s, run, false);
          return;
        }
        SorvaHot::Logger::Log("NetworkUrlTester get list success.");
        End(s, run, !addresses->empty() && !addresses->front().empty());
      });
}

void HybridNetworkUrlTester::TestUpdate() {
  if (!_s->testing.load()) return;
  const float duration = _s->testDuration.load() + static_cast<float>(Platform::Time::deltaTime());
  _s->testDuration = duration;
  // Strictly greater, so a sum of exactly 8 seconds is still within the limit.
  if (duration > TEST_DURATION) {
    SorvaHot::Logger::Log("NetworkUrlTester test timeout.");
    End(_s, nullptr, false);
  }
}

}  // namespace SorvaHybrid
