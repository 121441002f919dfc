// SSO probing and the SSO query: which servers answer, where the data
// lives, the client flags, and the server-closed stop.
#include <cctype>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/JsonField.h"
#include "base/RuntimeData.h"
#include "bridge/BaseDefine_Split.h"
#include "bridge/DMABridge.h"
#include "bridge/HybridDuplicate.h"
#include "netprobe/HybridNetTestUtility.h"
#include "netprobe/SSOTesterHttpWebRequest.h"
#include "platform/engine/Application.h"
#include "platform/engine/Console.h"
#include "platform/engine/PlayerPrefs.h"
#include "platform/net/WebForm.h"
#include "startup/HybridStart.h"
#include "startup/HybridReadLimits.h"
#include "startup/HybridStartBoxes.h"
#include "startup/Multilanguage.h"

namespace SorvaHybrid {

using SorvaBuild::RuntimeData;
using Testers = SorvaHot::SSOTester::SSOTesterHttpWebRequest;

namespace {

using nlohmann::json;

// A content-delivery root must be a web address: the request client also
// reads file:// (the package folder), and a reply must not point the update
// at local files or at any other scheme.
bool IsWebRoot(const std::string& url) {
  auto starts = [&](std::string_view scheme) {
    if (url.size() <= scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
  };
  return starts("http://") || starts("https://");
}

using SorvaHot::JsonField::Read;

constexpr int kServerClosed = 214;

// Goes with the failure code to the chooser. It carries the channel only, not the full query of
// UrlParam, which holds the auth key and user id.
std::string ExtendText() { return "ssoGetCBundleUrl?ch=" + RuntimeData::Channel(); }

}  // namespace

// Fails only for text that is not a JSON object. A member that is missing, of the wrong type or
// out of range keeps its default: err given as "214" or as 2147483648 stays 0.
std::optional<HybridStart::RespondObject> HybridStart::RespondObject::Parse(const std::string& text) {
  json j = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  RespondObject r;
  Read(j, "action", r.action);
  Read(j, "succ", r.succ);
  Read(j, "err", r.err);
  Read(j, "err_t", r.err_t);
  Read(j, "bd_url_list", r.bd_url_list);
  Read(j, "dma", r.dma);
  Read(j, "is_enc", r.is_enc);
  Read(j, "vn_it", r.vn_it);
  Read(j, "l_bg", r.l_bg);
  Read(j, "au_k", r.au_k);
  Read(j, "huid", r.huid);
  return r;
}

// Returns only when some server has passed. Three probe runs without one open the box, and
// TryAgain grants three more. QuerySSO depends on the tester state left here.
Platform::Routine HybridStart::SSOTest() {
  int runsLeft = 3;
  while (true) {
    co_await Platform::WaitForSeconds(_GENERAL_SPAN);
    Testers::Init(RuntimeData::ServerSSOUrls());
    co_await Platform::WaitForSeconds(_GENERAL_SPAN);
    Testers::TestUrls();
    // One passed server is enough; slower ones are not waited for.
    co_await Platform::WaitUntil([] { return Testers::AllFinished() || Testers::AnyPassed(); });
    --runsLeft;
    // The counter goes 3, 2, 1, 0: the first two failed runs loop back here, the third falls
    // through to the box.
    if (runsLeft > 0 && !Testers::AnyPassed()) continue;
    if (Testers::AnyPassed()) co_return;

    auto chosen = std::make_shared<bool>(false);
    // The button has to close its own box. The support button sets no flag, so using it leaves
    // both the box and the wait in place.
    auto tryAgain = [chosen](auto&& box) {
      StartBoxes::Close(box);
      *chosen = true;
    };
    ShowMesshageBox(Multilanguage::GetString("connect_fail"),
                    {StartBoxes::ContactOfficial(), StartBoxes::Button(ButtonColor::Green, "TryAgain", tryAgain)});
    auto choiceMade = [chosen] { return *chosen; };
    co_await Platform::WaitUntil(choiceMade);
    runsLeft = 3;
  }
}

// The text is built on the first call and then kept, so an auth key or user id saved later does
// not reach it. An account lookup that should affect the query has to finish before that first
// call.
const std::string& HybridStart::UrlParam() {
  if (_urlParam && !_urlParam->empty()) return *_urlParam;
  // Values are percent-encoded: an id or key holding "&", "=" or "#" must
  // not change what the server reads. Unreserved characters pass as they are.
  auto pair = [](const char* name, const std::string& value) {
    // An empty value drops the whole parameter instead of sending a bare name. A key "k&y=1#"
    // becomes "&au_k=k%26y%3D1%23".
    return value.empty() ? std::string() : std::string("&") + name + "=" + Platform::WebForm::Escape(value);
  };
  std::string text = "ssoGetCBundleUrl?ch=" + Platform::WebForm::Escape(RuntimeData::Channel()) +
                     "&v=" + Platform::WebForm::Escape(RuntimeData::Version());
  if (auto key = HybridDuplicate::GetAuthKey()) text += pair("au_k", key.value);
  if (auto device = HybridDuplicate::GetDeviceId()) text += pair("dev_id", device.value);
  if (auto user = HybridDuplicate::GetUserId()) text += pair("uid", *user);
  _urlParam = std::move(text);
  return *_urlParam;
}

void HybridStart::SetRemoteDataRoots(std::vector<std::string>& urls) {
  for (auto& url : urls)
    while (!url.empty() && (url.back() == '/' || url.back() == '\\')) url.pop_back();
  // Roots that are not http(s) are dropped before anything uses them; judged
  // without their trailing slashes, so "http:///" is no root.
  std::erase_if(urls, [](const std::string& url) {
    if (IsWebRoot(url)) return false;
    Platform::Console::Warning("content-delivery root refused: not an http(s) address");
    return true;
  });
  if (!urls.empty()) {
    for (auto& url : urls) url += "/android";
    _remoteDataRoots = urls;
  }
  // Count and description follow the stored roots, not the argument, so after a refused list they
  // still describe the earlier roots.
  if (_remoteDataRoots && !_remoteDataRoots->empty()) {
    _rdrCount = static_cast<int>(_remoteDataRoots->size());
    _rdrDesc.clear();
    for (size_t i = 0; i < _remoteDataRoots->size(); ++i) _rdrDesc += (i ? "," : "") + (*_remoteDataRoots)[i];
  } else {
    _rdrCount = 0;
    _rdrDesc = "__EMPTY__";
  }
}

// Gives an empty text while no root is selected, which is the state at index -1, or when the index
// lies past the list.
std::string HybridStart::CurrentRemoteDataRoot() const {
  if (!_remoteDataRoots || _currentRemoteDataRootIndex < 0 ||
      _currentRemoteDataRootIndex >= static_cast<int>(_remoteDataRoots->size()))
    return "";
  return (*_remoteDataRoots)[_currentRemoteDataRootIndex];
}

// Asks the servers until a reply passes check. The attempt count grows with the server list: two
// servers give 6, which the reader doubles to 12 tries.
Platform::Routine HybridStart::QuerySSO(std::function<std::string()> actionOf,
                                        std::function<bool(const RespondObject&)> check, std::string code) {
  const std::vector<std::string> bases = RuntimeData::ServerSSOUrls();
  auto reader = [bases, actionOf](int r, int t) -> std::shared_ptr<HybridWebDataReader> {
    // The index comes from the testers but is used on bases, so both must list the servers in the
    // same order; SSOTest starts the testers from the same RuntimeData list. An index outside it
    // yields no reader.
    const int index = Testers::NextSafeIndex();
    if (index < 0 || index >= static_cast<int>(bases.size())) return nullptr;
    return std::make_shared<HybridWebDataReader>(bases[index] + actionOf(), "", 2 * r, static_cast<float>(t + 10),
                                                 false, kMaxSsoReplyBytes);
  };
  // An empty body, text that does not parse and a reply that check turns down all count as a
  // failed attempt.
  auto accept = [check](HybridWebDataReader& op) {
    const DataBuffer& data = op.Data();
    if (!data || data->empty()) return false;
    auto reply = RespondObject::Parse(std::string(data->begin(), data->end()));
    return reply && check(*reply);
  };
  co_await WaitUntilSuccess<HybridWebDataReader>::Run(reader, accept, Chooser(std::move(code), ExtendText()),
                                                      3 * static_cast<int>(bases.size()), -1, 0, 0, -1);
}

// Returns normally once usable roots are stored; a server-closed reply holds the launch here for
// good.
Platform::Routine HybridStart::CommunicateWithSSO() {
  struct Run {
    std::optional<RespondObject> reply;
    bool firstSuccess = true;
  };
  auto run = std::make_shared<Run>();
  HybridNetTestUtility::SetHybridCDNUrls(std::nullopt);
  auto check = [this, run](const RespondObject& reply) {
    run->reply = reply;
    // The encryption flag is taken from the first successful reply of this call only, while the
    // two settings below follow each successful reply. All are written before the roots are
    // judged, so they stay even if the reply is then rejected.
    if (reply.succ && run->firstSuccess) {
      Platform::PlayerPrefs::SetInt("svx_gslenc", reply.is_enc ? 1 : 0);
      run->firstSuccess = false;
    }
    if (reply.succ) {
      Platform::PlayerPrefs::SetInt("svx_vnidentifytype", reply.vn_it);
      Platform::PlayerPrefs::SetInt("svx_loadingbg", reply.l_bg);
    }
    if (reply.succ && reply.bd_url_list && !reply.bd_url_list->empty()) {
      std::vector<std::string> raw, kept;
      for (const auto& entry : *reply.bd_url_list) {
        raw.push_back(entry.value_or(""));
        if (entry && !entry->empty()) kept.push_back(*entry);
      }
      HybridNetTestUtility::SetHybridCDNUrls(std::move(raw));
      if (kept.empty()) return false;
      SetRemoteDataRoots(kept);
      if (kept.empty()) return false;  // every root was refused
      SorvaHot::DMABridge::SetIsGdprUser(reply.dma);
      return true;
    }
    // Reached only without a root list, and succ does not matter. Returning true ends the retries,
    // since asking again is pointless once the server says it is closed.
    if (reply.err == kServerClosed) {
      SorvaHot::DMABridge::SetIsGdprUser(reply.dma);
      return true;
    }
    return false;
  };
  co_await QuerySSO([this] { return UrlParam(); }, check, "[HT-001] query sso failed");
  if (run->reply && run->reply->err == kServerClosed) {
    ShowServerClosedBox(*run->reply);
    // This wait never ends, which keeps the local check and downloads from starting. The boxes
    // still react, and confirming the leave question quits the game.
    co_await Platform::WaitUntil([] { return false; });
  }
}

// Leaving opens a second box over the first. Its "no" closes only itself, so the closed notice
// remains and can ask again. Action 3 with err_t 7 shows as "sso 214:3,7".
void HybridStart::ShowServerClosedBox(const RespondObject& reply) {
  auto leaveGame = [this](auto&&) {
    auto yes = [](auto&&) { Platform::Application::Quit(); };
    auto no = [](auto&& box) { StartBoxes::Close(box); };
    ShowMesshageBox(Multilanguage::GetString("ask_leave_game"),
                    {StartBoxes::Button(ButtonColor::Red, "yes", yes), StartBoxes::Button(ButtonColor::Green, "no", no)});
  };
  ShowMesshageBox(
      SorvaHot::Format("sso 214:{0},{1}\n{2}", reply.action, reply.err_t, Multilanguage::GetString("server_closed")),
      {StartBoxes::ContactOfficial(), StartBoxes::Button(ButtonColor::Green, "leave_game", leaveGame)});
}

Platform::Routine HybridStart::FindHarmonyAccountSSO(std::string harmonyAuthCode) {
  HybridNetTestUtility::SetHybridCDNUrls(std::nullopt);
  auto action = [code = std::move(harmonyAuthCode)] {
    return "ssoFindHarmonyAccount?au_code=" + Platform::WebForm::Escape(code);
  };
  // Accepts any reply that parses, whatever succ and err say, and stores the key and id it finds:
  // a reply with succ false and err 9 still saves its au_k. Only failed requests and unreadable
  // replies are retried.
  auto check = [](const RespondObject& reply) {
    if (reply.au_k && !reply.au_k->empty()) HybridDuplicate::SaveAuthKey(*reply.au_k, "");
    if (reply.huid && !reply.huid->empty()) SorvaHot::BaseDefine_Split::SetHarmonyUnionID(*reply.huid);
    return true;
  };
  co_await QuerySSO(action, check, "[HT-016] find harmony account sso failed");
}

}  // namespace SorvaHybrid
