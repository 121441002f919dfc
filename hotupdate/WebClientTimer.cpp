#include "hotupdate/WebClientTimer.h"

#include <chrono>
#include <ctime>
#include <filesystem>

#include "base/Logger.h"
#include "hotupdate/HttpContentDecompressing.h"
#include "platform/engine/Time.h"

namespace SorvaHot::Network {

long long LocalTicks() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const time_t t = system_clock::to_time_t(now);
  struct tm local {};
  localtime_r(&t, &local);
  const long long unixTicks = duration_cast<nanoseconds>(now.time_since_epoch()).count() / 100;
  constexpr long long kEpochTicks = 621355968000000000LL;  // 1970-01-01 in ticks since year 1
  return kEpochTicks + unixTicks + static_cast<long long>(local.tm_gmtoff) * 10000000LL;
}

std::shared_ptr<WebClientTimer> WebClientTimer::Create(std::string url, std::optional<std::string> filePath,
                                                       float timeout, bool requestGzip) {
  return std::shared_ptr<WebClientTimer>(new WebClientTimer(std::move(url), std::move(filePath), timeout, requestGzip));
}

WebClientTimer::WebClientTimer(std::string u, std::optional<std::string> path, float t, bool gzip)
    : _filePath(std::move(path)), requestGzip(gzip), url(std::move(u)), timeout(t) {
  Logger::Log([&] { return "Connect " + url; });
  if (_filePath) _tempFilePath = *_filePath + ".tmp." + std::to_string(LocalTicks());
}

void WebClientTimer::Begin() {
  process = 0;
  timeWaiting = 0;
  _client = std::make_unique<Platform::WebClient>();
  // Handlers hold the timer weakly: a completion after it is gone is dropped.
  std::weak_ptr<WebClientTimer> weak = weak_from_this();
  _client->SetOwner(weak);
  bool started;
  if (_filePath) {
    _client->DownloadProgressChanged = [weak](const Platform::DownloadProgressChangedEventArgs& e) {
      if (auto self = weak.lock()) self->ProgressChanged(e);
    };
    _client->DownloadFileCompleted = [weak](const Platform::DownloadCompletedEventArgs& e) {
      if (auto self = weak.lock()) self->OnFileCompleted(e);
    };
    started = _client->DownloadFileAsync(url, *_tempFilePath);
  } else {
    if (requestGzip) _client->SetHeader("Accept-Encoding", "gzip");
    _client->DownloadDataCompleted = [weak](const Platform::DownloadCompletedEventArgs& e) {
      if (auto self = weak.lock()) self->OnDataCompleted(e);
    };
    started = _client->DownloadDataAsync(url);
  }
  if (!started) {
    error = _client->LastError();
    finished = true;
  }
}

bool WebClientTimer::KeepWaiting() {
  if (_over) return false;
  if (!_started) {
    _started = true;
    Begin();
  }
  std::optional<std::string> outcome;
  if (finished) {
    outcome = error;
  } else {
    timeWaiting += static_cast<float>(Platform::Time::deltaTime());
    if (timeWaiting > timeout) {
      _client->CancelAsync();
      error = "timeout";
      outcome = error;
    } else {
      return true;
    }
  }
  End(outcome);
  return false;
}

void WebClientTimer::End(const std::optional<std::string>& outcome) {
  if (!outcome || outcome->empty()) {
    error.reset();
    process = 1;
  } else {
    process = 0;
  }
  _client.reset();
  _over = true;
}

void WebClientTimer::OnDataCompleted(const Platform::DownloadCompletedEventArgs& e) {
  if (_over) return;  // late completion of a request we gave up on
  if (e.Cancelled) {
    error = "DownLoad Cancel String";
  } else if (e.Error) {
    error = *e.Error;
  } else {
    // Texts keep the body's bytes; decoding them as UTF-8 cannot fail, so
    // "Nothing downloaded" is left for a body that is not there at all.
    const std::string& body = e.Result;
    _downloadString = body;
    try {
      auto plain = HttpContentDecompressing::DecompressGzip(
          std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
      _downloadString2 = std::string(plain.begin(), plain.end());
    } catch (...) {
      _downloadString2.reset();
    }
  }
  finished = true;
}

void WebClientTimer::OnFileCompleted(const Platform::DownloadCompletedEventArgs& e) {
  if (_over) return;
  if (e.Cancelled) {
    error = "DownLoad Cancel : " + _filePath.value_or("");
  } else if (e.Error) {
    error = *e.Error;
  } else {
    std::error_code ec;
    namespace fs = std::filesystem;
    if (fs::exists(*_filePath, ec)) fs::remove(*_filePath, ec);
    if (!ec) fs::rename(*_tempFilePath, *_filePath, ec);
    if (ec) error = ec.message();
  }
  finished = true;
}

}  // namespace SorvaHot::Network

namespace SorvaHot {
Platform::HttpRequest HttpRequestCreator::Create(const std::string& address) { return Platform::HttpRequest::Get(address); }
}  // namespace SorvaHot
