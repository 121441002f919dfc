#include "startup/HybridErrorPoster.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/RuntimeData.h"
#include "bridge/BaseDefine_Split.h"
#include "hotupdate/HybridWebDataPoster.h"
#include "netprobe/SSOTesterHttpWebRequest.h"
#include "platform/engine/Application.h"
#include "platform/engine/Time.h"
#include "startup/SurvivingSingleton.h"

namespace SorvaHybrid {
namespace {

using Testers = SorvaHot::SSOTester::SSOTesterBase<SorvaHot::SSOTester::SSOTesterHttpWebRequest>;
constexpr const char* kAction = "ssoCBundleError";

// The float as the shortest decimal that reads back as the same float, so
// the JSON shows 1.25, not the float's exact double expansion.
double ShortestFloat(float v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  *r.ptr = '\0';
  return std::strtod(buf, nullptr);
}

bool AnyServerPassed() { return Testers::AnyPassed(); }

}  // namespace

std::string HybridErrorPoster::JsonObject::ToJson() const {
  nlohmann::ordered_json j;
  j["d"] = d;
  j["e"] = e;
  j["x"] = x;
  j["h"] = h;
  j["s"] = s;
  j["t"] = ShortestFloat(t);
  // Invalid UTF-8 in an error text is replaced rather than losing the report.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string HybridErrorPoster::FormatTime(std::chrono::system_clock::time_point utc) {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(utc.time_since_epoch());
  const std::time_t secs = static_cast<std::time_t>(floor<seconds>(ms).count());
  std::tm tm{};
  ::gmtime_r(&secs, &tm);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d-%02d-%02d-%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>((ms - floor<seconds>(ms)).count()));
  return buf;
}

Platform::Handle<HybridErrorPoster> HybridErrorPoster::Instance() { return SurvivingSingleton(_instance, "HybridErrorPoster"); }

void HybridErrorPoster::StartService() {
  auto poster = Instance();
  poster->StartCoroutine(poster->Service());
}

std::shared_ptr<const Platform::WebForm> HybridErrorPoster::FillinForm(int type,
                                                                       const std::optional<std::string>& userID,
                                                                       const std::string& error,
                                                                       const std::string& errorExtend) {
  try {
    auto deviceId = SorvaHot::BaseDefine_Split::GetDeviceId();
    if (!deviceId) return nullptr;
    JsonObject record;
    record.d = FormatTime(std::chrono::system_clock::now());
    record.e = error;
    record.x = errorExtend;
    record.h = SorvaBuild::RuntimeData::HybridID();
    record.s = SorvaHot::Format("{0}@@{1}", Platform::Application::operatingSystem(),
                                Platform::Application::operatingSystemFamily());
    record.t = static_cast<float>(Platform::Time::realtimeSinceStartup());
    auto form = std::make_shared<Platform::WebForm>();
    form->AddField("ch", SorvaBuild::RuntimeData::Channel());
    form->AddField("d_id", deviceId.value);
    form->AddField("d_m", Platform::Application::deviceModel());
    form->AddField("c_v", SorvaBuild::RuntimeData::Version());
    form->AddField("e_t", record.ToJson());
    form->AddField("t", std::to_string(type));
    form->AddField("l_u", userID.value_or(""));
    return form;
  } catch (...) {
    return nullptr;
  }
}

void HybridErrorPoster::PostError(int type, const std::optional<std::string>& userID, const std::string& error,
                                  const std::string& errorExtend) {
  try {
    auto form = FillinForm(type, userID, error, errorExtend);
    if (form) Instance()->_forms.push_back(std::move(form));
  } catch (...) {
  }
}

void HybridErrorPoster::Finished() {
  Instance()->_destroyOnFinish = true;
  _instance.Reset();
}

Platform::Routine HybridErrorPoster::Service() {
  // The passed servers, fixed for the rest of the routine.
  std::vector<std::string> bases;
  while (bases.empty()) {
    co_await Platform::WaitUntil(&AnyServerPassed);
    const std::vector<std::string> all = SorvaBuild::RuntimeData::ServerSSOUrls();
    for (int i : Testers::PassedCollection())
      if (i >= 0 && static_cast<size_t>(i) < all.size()) bases.push_back(all[i]);
    // A set replaced under us, or a configuration shorter than the set.
    if (bases.empty()) co_await Platform::NextFrame{};
  }
  size_t current = 0;
  std::string target = bases[current] + kAction;
  for (;;) {
    if (!_forms.empty()) {
      std::shared_ptr<const Platform::WebForm> form = _forms.front();
      _forms.pop_front();
      if (!form) {
        co_await Platform::NextFrame{};
        continue;
      }
      std::shared_ptr<HybridWebDataPoster> poster;
      try {
        poster = std::make_shared<HybridWebDataPoster>(target, form, 3, 10.0f, true);
      } catch (...) {
      }
      if (poster) {
        co_await poster->Operation();
        if (!poster->Success()) {
          const auto code = poster->ResultCode();
          if (code == Platform::HttpResult::ConnectionError || code == Platform::HttpResult::ProtocolError) {
            current = (current + 1) % bases.size();
            target = bases[current] + kAction;
          }
          _forms.push_back(form);
        }
      }
    }
    co_await _WAIT;
    if (_forms.empty() && _destroyOnFinish) {
      Platform::Object::Destroy(gameObject());
      co_return;
    }
  }
}

}  // namespace SorvaHybrid
