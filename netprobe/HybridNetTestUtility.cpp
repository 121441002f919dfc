/*
 * Builds the short texts the diagnostics screen shows and reaches the hooks of the hot-update main
 * module by name at run time. Each hook call looks up the class and then the member again in the
 * module that MainModule() names at that moment, so a changed name takes effect at the next call.
 * The list hooks return untyped values, which pass through one converter that accepts two exact
 * types. The module name and the stored address list are process-wide and have no lock.
 */
#include "netprobe/HybridNetTestUtility.h"

#include <cctype>

#include <re2/re2.h>

#include "base/Utils.h"
#include "netprobe/HybridUI_NetTestPanel.h"
#include "platform/engine/Object.h"
#include "platform/hotruntime/HotModule.h"

#ifndef SORVA_MAIN_MODULE
// Used only when the build defines no name of its own.
#define SORVA_MAIN_MODULE "SampleGame"
#endif

namespace SorvaHybrid {
namespace {

// A function-local static is built at first use, so the name is ready even for code that runs
// during static initialisation. SetMainModule writes through the returned reference.
std::string& MainModuleName() {
  static std::string name = SORVA_MAIN_MODULE;
  return name;
}

// The default shares Cell's colour, so a value cast from outside the enum still yields well-formed
// markup.
const char* ColorOf(ENetStrColor c) {
  switch (c) {
    case ENetStrColor::Title: return "A2C4DC";
    case ENetStrColor::Normal: return "FFFFFF";
    case ENetStrColor::Red: return "DC1414";
    case ENetStrColor::Green: return "32FA32";
    case ENetStrColor::Cell:
    default: return "7893A5";
  }
}

// The pointer form of any_cast gives null on a type mismatch instead of throwing, so a hook that
// returns a number or a single string ends as nullopt. The match is exact, with no conversion. The
// second form serves a hook that returns an optional itself, whose empty state passes through.
std::optional<std::vector<std::string>> TextArray(const std::any& value) {
  if (const auto* list = std::any_cast<std::vector<std::string>>(&value)) return *list;
  if (const auto* opt = std::any_cast<std::optional<std::vector<std::string>>>(&value)) return *opt;
  return std::nullopt;
}

// The size test must come first: with a longer tail the subtraction would wrap and substr would
// throw.
bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

std::optional<std::vector<std::string>> HybridNetTestUtility::_hybridCDNUrls;

const std::optional<std::vector<std::string>>& HybridNetTestUtility::HybridCDNUrls() { return _hybridCDNUrls; }

void HybridNetTestUtility::SetHybridCDNUrls(std::optional<std::vector<std::string>> urls) {
  _hybridCDNUrls = std::move(urls);
}

const std::string& HybridNetTestUtility::MainModule() { return MainModuleName(); }
void HybridNetTestUtility::SetMainModule(std::string name) { MainModuleName() = std::move(name); }

// Appends without clearing, so a caller that reuses a buffer empties it first. The text must not
// view into the buffer itself, because an append can reallocate it.
void HybridNetTestUtility::GetNetColorStr(ENetStrColor cType, std::string_view str, std::string& out) {
  out += '[';
  out += ColorOf(cType);
  out += ']';
  out += str;
  out += "[-]";
}

std::string HybridNetTestUtility::GetNetColorStr(ENetStrColor cType, std::string_view str) {
  std::string out;
  GetNetColorStr(cType, str, out);
  return out;
}

// There is no default case: an unlisted value leaves the buffer untouched, which the overload
// below turns into the empty text.
void HybridNetTestUtility::GetNetTestStateStr(ENetTestState state, std::string& out) {
  switch (state) {
    case ENetTestState::DEFAULT: return GetNetColorStr(ENetStrColor::Normal, "Waiting", out);
    case ENetTestState::TESTING: return GetNetColorStr(ENetStrColor::Normal, "Testing", out);
    case ENetTestState::PREPARE: return GetNetColorStr(ENetStrColor::Normal, "Preparing", out);
    case ENetTestState::SUCCESS: return GetNetColorStr(ENetStrColor::Green, "Success", out);
    case ENetTestState::INTERRUPT: return GetNetColorStr(ENetStrColor::Red, "Interrupt", out);
    case ENetTestState::FAILED: return GetNetColorStr(ENetStrColor::Red, "Failed", out);
  }
}

std::string HybridNetTestUtility::GetNetTestStateStr(ENetTestState state) {
  std::string out;
  GetNetTestStateStr(state, out);
  return out;
}

std::string HybridNetTestUtility::GetNetTestTypeStr(ENetTestType type) {
  switch (type) {
    case ENetTestType::DNSCheckTest: return "DNS Connect";
    case ENetTestType::NetWorkSSOTest: return "Net SSO Test";
    case ENetTestType::DownloadResTest: return "Download Test";
    case ENetTestType::GameConnectTest: return "Server Connect Test";
  }
  return {};
}

std::string HybridNetTestUtility::GetUrlName(std::string_view url, std::string_view fallback) {
  // RE2 runs in time linear in the address, whatever a server put there.
  static const RE2 host(R"(([\w\d\-]+\.[\.\w\d\-]+\.[\w\d\-]+))");
  // Both slashes are required, so a trailing "/99" yields no number.
  static const RE2 digits(R"(/([\d]+)/)");
  std::string result(fallback);
  std::string matched;
  // The pattern needs two dots with at least one character between them, so "localhost" does not
  // match and the fallback stays in place.
  if (RE2::PartialMatch(url, host, &matched)) {
    // Upper-casing comes before the suffix tests below, which compare with capitals. The cast to
    // unsigned char is needed because toupper is undefined for negative values.
    for (auto& c : matched) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    result.clear();
    // Stays set across consecutive dots, so an empty part adds no initial: "a..b.c" gives ABC.
    bool partStart = true;
    for (char c : matched) {
      if (c == '.') {
        partStart = true;
      } else if (partStart) {
        result += c;
        partStart = false;
      }
    }
    // The last initial is C for com and cn hosts, but also for "sso.x.cc", which matches neither
    // ending and stays SXC.
    if (!result.empty() && result.back() == 'C') {
      if (EndsWith(matched, "COM"))
        result += '0';
      else if (EndsWith(matched, "CN"))
        result += '1';
    }
  }
  std::string number;
  if (RE2::PartialMatch(url, digits, &number)) result += number;
  return result;
}

const Platform::HotType* HybridNetTestUtility::GetClassTypeFromDll(std::string_view dllName,
                                                                   std::string_view className) {
  return SorvaHot::Utils::GetClassTypeFromDll(dllName, className);
}

std::optional<std::vector<std::string>> HybridNetTestUtility::GetServerCDNUrls() {
  const Platform::HotType* type = GetClassTypeFromDll(MainModule(), "BaseDefine");
  if (!type) return std::nullopt;
  // The empty parameter list is part of the lookup: a method of this name that takes arguments is
  // not found.
  const Platform::HotMethod* method = type->FindMethod<>("GetServerCDNUrls");
  if (!method) return std::nullopt;
  // A result of another type becomes nullopt here, the same answer as for a missing hook.
  return TextArray(method->Invoke({}));
}

std::optional<std::vector<std::string>> HybridNetTestUtility::GetServerGameUrlList() {
  const Platform::HotType* type = GetClassTypeFromDll(MainModule(), "BaseDefine");
  if (!type) return std::nullopt;
  const Platform::HotProperty* property = type->FindProperty("SERVER_GAME_URL_LIST");
  if (!property) return std::nullopt;
  return TextArray(property->Get());
}

void HybridNetTestUtility::StartRPCNetTest(const std::vector<std::string>& urls,
                                           std::function<void(int32_t, bool)> action) {
  const Platform::HotType* type = GetClassTypeFromDll(MainModule(), "HybridHelper");
  if (!type) return;
  // The parameter types here, in the Call below and on the hot side have to agree exactly. If one
  // changes alone, the lookup finds nothing and no test starts, without any error.
  const auto* method = type->FindMethod<std::vector<std::string>, std::function<void(int32_t, bool)>>("StartRPCNetTest");
  if (!method) return;
  // The hot side may keep the callback after this call returns, so whatever it captures has to
  // live as long as reports can arrive.
  method->Call<std::vector<std::string>, std::function<void(int32_t, bool)>>(urls, std::move(action));
}

void HybridNetTestUtility::StopRPCNetTest() {
  const Platform::HotType* type = GetClassTypeFromDll(MainModule(), "HybridHelper");
  if (!type) return;
  if (const auto* method = type->FindMethod<>("StopRPCNetTest")) method->Invoke({});
}

void HybridNetTestUtility::ShowNetTestBtn(int32_t type) {
  if (Platform::GameObject* existing = Platform::GameObject::Find("HybridUI_NetTestPanel"))
    Platform::Object::Destroy(existing);
  // The number is cast unchecked, so the caller has to pass a value of the panel type enum.
  HybridUI_NetTestPanel::Show(static_cast<ENetTestPanelType>(type));
}

void HybridNetTestUtility::HideNetTestBtn() { HybridUI_NetTestPanel::Hide(); }

}  // namespace SorvaHybrid
