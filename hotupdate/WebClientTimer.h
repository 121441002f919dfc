#pragma once
// Downloads one address into memory (as text, and as gunzipped text) or into
// a file, waitable from a routine: `co_await timer;` (held by shared_ptr).
// The engine asks once per frame; each ask advances the download by one step.
// Its time limit counts scaled frame time while it is waited on, so a paused
// game clock stops it. Completions arrive on the main thread; one that comes
// after the wait has ended (a cancelled request completing late) changes
// nothing.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/Routine.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/WebClient.h"

namespace SorvaHot::Network {

class WebClientTimer : public Platform::CustomYieldInstruction,
                       public std::enable_shared_from_this<WebClientTimer> {
 public:
  // filePath absent: memory mode.
  static std::shared_ptr<WebClientTimer> Create(std::string url, std::optional<std::string> filePath, float timeout,
                                                bool requestGzip = false);

  bool KeepWaiting() override;

  const std::optional<std::string>& DownloadString() const { return _downloadString; }
  const std::optional<std::string>& DownloadString2() const { return _downloadString2; }
  const std::optional<std::string>& filePath() const { return _filePath; }
  const std::optional<std::string>& tempFilePath() const { return _tempFilePath; }

  float process = 0;                 // 1 after a success
  std::optional<std::string> error;  // absent after a success

  // File-mode progress reports; does nothing here.
  virtual void ProgressChanged(const Platform::DownloadProgressChangedEventArgs&) {}

 protected:
  WebClientTimer(std::string url, std::optional<std::string> filePath, float timeout, bool requestGzip);

 private:
  void Begin();
  void OnDataCompleted(const Platform::DownloadCompletedEventArgs& e);
  void OnFileCompleted(const Platform::DownloadCompletedEventArgs& e);
  void End(const std::optional<std::string>& outcome);

  std::optional<std::string> _downloadString, _downloadString2;
  std::optional<std::string> _filePath, _tempFilePath;
  std::unique_ptr<Platform::WebClient> _client;
  bool _started = false;
  bool _over = false;
  bool finished = false;
  bool requestGzip;
  std::string url;
  float timeWaiting = 0;
  float timeout;
};

// A body as UTF-8 text: each malformed sequence becomes U+FFFD; an empty
// body is an empty text.
std::string DecodeUtf8(std::string_view bytes);

// Local time as 100-nanosecond ticks since 0001-01-01 (the temporary name's
// suffix).
long long LocalTicks();

}  // namespace SorvaHot::Network

namespace SorvaHot {
// The platform's standard web request for an address.
class HttpRequestCreator {
 public:
  static Platform::HttpRequest Create(const std::string& address);
};
}  // namespace SorvaHot
