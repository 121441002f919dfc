/*
 * Records network failures as entries and keeps two text digests in step with them. Adding a
 * failure stamps it with time, user and build data, stores the entry and appends its short and
 * detailed forms to the digests, so the getters return ready text instead of rebuilding it.
 * Entries and digests live in one shared record that grows until it is cleared, and clearing
 * empties all three together.
 */
#include "ui/NetworkLogCollect.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "base/Format.h"
#include "base/RuntimeData.h"
#include "bridge/GlobalBridge.h"

namespace SorvaHot {
namespace {

struct Log {
  std::vector<NetworkLogCollect::NetWorkErrorInfo> errors;
  std::string abstractInfo;
  std::string allInfo;
};

// Built on the first call and shared by the methods that read or write the log; a function-local
// static does not depend on the initialization order of globals in other source files.
Log& TheLog() {
  static Log log;
  return log;
}

}  // namespace

std::string NetworkLogCollect::NetWorkErrorInfo::AbstractMsg() const { return commonHeader + "\nurl:" + url; }

std::string NetworkLogCollect::NetWorkErrorInfo::DetailedMsg() const {
  return commonHeader + " " + detailHeader + "\nurl:" + url + "\nerror:" + error;
}

std::string NetworkLogCollect::LinkTypeName(NetworkLinkType type) {
  switch (type) {
    case NetworkLinkType::SSO:
      return "SSO";
    case NetworkLinkType::CDN:
      return "CDN";
    case NetworkLinkType::SERVER:
      return "SERVER";
  }
  return std::to_string(static_cast<int>(type));
}

std::string NetworkLogCollect::TimeText(long long unixTicks) {
  constexpr long long kTicksPerSecond = 10'000'000;
  long long seconds = unixTicks / kTicksPerSecond, ticks = unixTicks % kTicksPerSecond;
  // C++ division truncates toward zero, so a time before 1970 leaves a negative remainder.
  // Borrowing one second mends it: -1 tick becomes second -1 with 9,999,999 ticks, printed as
  // 12/31 23:59:59.9999.
  if (ticks < 0) {
    ticks += kTicksPerSecond;
    --seconds;
  }
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  // Four fraction digits: the first four of the seven tick digits.
  std::snprintf(buf, sizeof buf, "%d/%d %d:%d:%d.%04lld", tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                ticks / 1000);
  return buf;
}

void NetworkLogCollect::AddErrorLog(NetworkLinkType type, const std::string& errStr, const std::string& url,
                                    const std::string* /*responseHeader*/) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // Must stay in the 100 ns unit that TimeText divides by.
  const long long ticks = std::chrono::duration_cast<std::chrono::duration<long long, std::ratio<1, 10'000'000>>>(now).count();
  NetWorkErrorInfo info;
  info.commonHeader = Format("[{0} {1}] uid:{2} version:{3}", LinkTypeName(type), TimeText(ticks),
                             GlobalBridge::BaseDefine_GetUserId(), SorvaBuild::RuntimeData::Version());
  info.detailHeader = "did:" + GlobalBridge::BaseDefine_GetDeviceId() + " channel:" + SorvaBuild::RuntimeData::Channel() +
                      " responseHeader: N/A";
  info.url = url;
  info.error = errStr;
  Log& log = TheLog();
  log.errors.push_back(info);
  log.abstractInfo += info.AbstractMsg() + "\n";
  log.allInfo += info.DetailedMsg() + "\n";
}

void NetworkLogCollect::ClearOldLog() {
  Log& log = TheLog();
  log.errors.clear();
  log.abstractInfo.clear();
  log.allInfo.clear();
}

std::string NetworkLogCollect::GetAbstractInfo() { return TheLog().abstractInfo; }

// A later AddErrorLog may reallocate the vector, so a reference to a single entry holds only until
// the next add or clear.
std::vector<NetworkLogCollect::NetWorkErrorInfo>& NetworkLogCollect::GetDetailErrors() { return TheLog().errors; }

std::string NetworkLogCollect::GetAllErrStr() { return Format("{0}\n{1}", TheLog().abstractInfo, TheLog().allInfo); }

}  // namespace SorvaHot
