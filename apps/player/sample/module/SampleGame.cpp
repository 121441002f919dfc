// The sample game's code module: what a real game's downloaded code does at
// the moment it takes over. Its entry component sits in the initial scene;
// on start it installs the game's hooks into the bridge (text lookups owned
// by the component, so they go when it goes) and says that the game runs.
//
// Built once per release (SAMPLE_GAME_VERSION), so two releases differ in
// their code and a new client patches from one to the other.
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "SampleDialogs.h"
#include "base/ResPathDefine.h"
#include "bridge/GlobalBridge.h"
#include "netprobe/HybridNetTestUtility.h"
#include "platform/engine/Console.h"
#include "platform/engine/FileUtil.h"
#include "platform/hotruntime/HotRegistrar.h"

#ifndef SAMPLE_GAME_VERSION
#define SAMPLE_GAME_VERSION 1
#endif
#define SAMPLE_STR2(x) #x
#define SAMPLE_STR(x) SAMPLE_STR2(x)

namespace {

// The game's own texts; a real game reads them from its downloaded tables.
std::string GameText(const std::string& key) {
  static const std::map<std::string, std::string> texts{
      {"game_title", "Sorva sample game"},
      {"game_version", "version " SAMPLE_STR(SAMPLE_GAME_VERSION)},
      // Captions of the common dialogs (SampleDialogs.cpp).
      {"Contact_Official", "Support"},
      {"Network_Detection", "Network log"},
      {"Network_Detection_Tip", "Network failures of this session"},
      {"hearted_loading", "Support is starting, try again in a moment"},
      {"Copy", "Copy"},
      {"ok", "OK"},
      {"ClearCache_1", "Clear the downloaded resources?"},
      {"ClearCache_2", "The game restarts and downloads them again."},
      {"yes", "Yes"},
      {"no", "No"},
      {"ClearCache", "Clear cache"},
      {"ContactOfficial", "Support"},
      {"ReInstall", "Reinstall"},
      {"ClientError", "Client error"},
  };
  auto it = texts.find(key);
  return it == texts.end() ? key : it->second;
}

// A real game keeps a manifest of the resources it downloaded, and the
// recovery panel is offered only while that file exists. The sample has no
// resources to download, so it writes the manifest of its empty set when
// there is none (again after "clear downloaded resources" deleted it).
void WriteResourceManifest() {
  const std::string path = SorvaHot::ResPathDefine::ManifestPath();
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) return;
  std::string error;
  if (!Platform::FileUtil::WriteAtomic(path, "{\"game\": \"sample\", \"version\": " SAMPLE_STR(SAMPLE_GAME_VERSION)
                                             ", \"bundles\": []}\n",
                                       0644, &error))
    Platform::Console::Warning("sample game: the resource manifest could not be written: " + error);
}

class Entry : public Platform::MonoBehaviour {
 public:
  SORVA_COMPONENT(Entry)

 protected:
  void Start() override {
    Platform::Handle<Platform::Object> owner(this);
    SorvaHot::GlobalBridge::SetGetString(GameText, owner);
    SorvaHot::GlobalBridge::SetGetStringFromResource(GameText, owner);
    Platform::Console::Log("sample game " SAMPLE_STR(SAMPLE_GAME_VERSION) ": " +
                           SorvaHot::GlobalBridge::LocalizationManager_GetString("game_title") +
                           " has taken over (hooks installed)");
    WriteResourceManifest();
    SampleGame::OpenDialogMenu();
  }
};

// The hooks the network diagnostics look up in the main module. The game's
// content-delivery bases are those of the current SSO reply; its game servers
// are the hosts behind them (the sample has no servers of its own), and
// "reaching" one means a TCP connection within 3 s.
std::vector<std::string> ServerCDNUrls() {
  return SorvaHybrid::HybridNetTestUtility::HybridCDNUrls().value_or(std::vector<std::string>{});
}

// "http://host:port/path" -> "host:port".
std::string HostPort(const std::string& url) {
  size_t begin = url.find("://");
  begin = begin == std::string::npos ? 0 : begin + 3;
  const size_t end = url.find('/', begin);
  return url.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

std::vector<std::string> GameServers() {
  std::vector<std::string> out;
  for (const auto& base : ServerCDNUrls())
    if (!base.empty()) out.push_back(HostPort(base));
  return out;
}

bool Connects(const std::string& hostPort) {
  const size_t colon = hostPort.rfind(':');
  if (colon == std::string::npos) return false;
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(hostPort.substr(0, colon).c_str(), hostPort.substr(colon + 1).c_str(), &hints, &found) != 0)
    return false;
  bool ok = false;
  for (addrinfo* a = found; a && !ok; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
      ok = true;
    } else if (errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int error = 0;
      socklen_t len = sizeof error;
      ok = poll(&p, 1, 3000) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
    }
    close(fd);
  }
  freeaddrinfo(found);
  return ok;
}

// Each test has a number; a stop ends the current one, whose thread then
// reports nothing more.
std::atomic<int> g_rpcTest{0};

void StartRPCNetTest(std::vector<std::string> urls, std::function<void(int32_t, bool)> report) {
  const int test = ++g_rpcTest;
  std::thread([urls = std::move(urls), report = std::move(report), test] {
    for (size_t i = 0; i < urls.size() && g_rpcTest == test; ++i) {
      const bool reached = Connects(urls[i]);
      if (g_rpcTest == test) report(static_cast<int32_t>(i), reached);
    }
  }).detach();
}

void StopRPCNetTest() { ++g_rpcTest; }

}  // namespace

SORVA_HOT_MODULE("SampleGame", reg) {
  reg.Component<Entry>("SampleGame.Entry");
  reg.Property("SampleGame.Info.Version", [] { return std::string(SAMPLE_STR(SAMPLE_GAME_VERSION)); });
  return reg.Method("BaseDefine.GetServerCDNUrls", &ServerCDNUrls) &&
         reg.Property("BaseDefine.SERVER_GAME_URL_LIST", &GameServers) &&
         reg.Method("HybridHelper.StartRPCNetTest", &StartRPCNetTest) &&
         reg.Method("HybridHelper.StopRPCNetTest", &StopRPCNetTest);
}
