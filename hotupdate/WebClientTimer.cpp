/*
 * Carries one download from the first ask to its outcome, with the UTF-8 decoder and local clock
 * it relies on. Nothing is sent until KeepWaiting is first called; that call runs Begin, and a
 * completion handler later stores the result or error and raises finished. A later ask sees the
 * flag, or finds the limit passed, and hands the outcome to End, which settles process and drops
 * the client. In file mode the bytes go to a temporary path and reach the destination by a rename.
 */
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
  // The count comes from the clock value itself; the time_t above serves only to look up the zone
  // offset now in force. One hour east of UTC, tm_gmtoff is 3600 and adds 36,000,000,000 ticks.
  const long long unixTicks = duration_cast<nanoseconds>(now.time_since_epoch()).count() / 100;
  constexpr long long kEpochTicks = 621355968000000000LL;  // 1970-01-01 in ticks since year 1
  return kEpochTicks + unixTicks + static_cast<long long>(local.tm_gmtoff) * 10000000LL;
}

std::string DecodeUtf8(std::string_view bytes) {
  // The decoding of the Encoding standard: a malformed sequence ends at the
  // first byte that cannot continue it, and each such maximal part becomes
  // one U+FFFD.
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    size_t need = 0;
    // Bounds for the next continuation byte. Some lead bytes narrow them for the second byte
    // alone, which rules out overlong forms (E0, F0), surrogates (ED) and values past U+10FFFF
    // (F4).
    uint8_t low = 0x80, high = 0xBF;
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      out += kReplacement;
      ++i;
      continue;
    }
    size_t j = i + 1;
    for (size_t k = 0; k < need && j < bytes.size(); ++k, ++j) {
      const auto c = static_cast<uint8_t>(bytes[j]);
      if (c < low || c > high) break;
      low = 0x80;
      high = 0xBF;
    }
    if (j - i == need + 1) {
      out.append(bytes.substr(i, need + 1));
    } else {
      // E2 82 at the end of input stops with j two past i where three were needed, so both bytes
      // give one mark. In F0 80 80 the low bound 90 rejects the first 80: F0 gives one mark, then
      // each 80 is read afresh as a bad lead, three in all.
      out += kReplacement;
    }
    i = j;
  }
  return out;
}

std::shared_ptr<WebClientTimer> WebClientTimer::Create(std::string url, std::optional<std::string> filePath,
                                                       float timeout, bool requestGzip) {
  // Begin calls weak_from_this, which needs a shared owner; without one the handlers would find no
  // timer to report to.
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
  // Raising finished here lets the KeepWaiting call that ran Begin end the wait at once, with no
  // completion needed.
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
  // Checked before time is added, so a completion that has arrived wins even in the frame that
  // would pass the limit.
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

// The outcome is KeepWaiting's own copy, so clearing error does not change it. An empty error text
// counts as success.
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

// A request cancelled at the time limit still completes afterwards: its
// cancel text then replaces "timeout" in `error` (process stays 0).
void WebClientTimer::OnDataCompleted(const Platform::DownloadCompletedEventArgs& e) {
  if (e.Cancelled) {
    error = "DownLoad Cancel String";
  } else if (e.Error) {
    error = *e.Error;
  } else {
    // An empty body decodes to an empty text; only a reply that carries no
    // body at all (204, 304) leaves nothing to decode.
    if (e.HasBody) {
      const std::string& body = e.Result;
      _downloadString = DecodeUtf8(body);
      try {
        auto plain = HttpContentDecompressing::DecompressGzip(
            std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
        _downloadString2 = DecodeUtf8(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
      } catch (...) {
        // A failed gunzip costs only the second text; the download still succeeds on the first.
        _downloadString2.reset();
      }
    }
    if (!_downloadString2 && !_downloadString) error = "Nothing downloaded";
  }
  finished = true;
}

void WebClientTimer::OnFileCompleted(const Platform::DownloadCompletedEventArgs& e) {
  if (e.Cancelled) {
    error = "DownLoad Cancel : " + _filePath.value_or("");
  } else if (e.Error) {
    error = *e.Error;
  } else {
    // One rename replaces the destination: it is never missing meanwhile.
    std::error_code ec;
    // The error_code form does not throw, so a failed rename ends as text in error, like a failed
    // download.
    std::filesystem::rename(*_tempFilePath, *_filePath, ec);
    if (ec) error = ec.message();
  }
  finished = true;
}

}  // namespace SorvaHot::Network

namespace SorvaHot {
Platform::HttpRequest HttpRequestCreator::Create(const std::string& address) { return Platform::HttpRequest::Get(address); }
}  // namespace SorvaHot
