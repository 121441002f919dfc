/*
 * Keeps the result rows of a network test, takes reports for them and tells the UI about them.
 * SetItems and the resets replace or clear the rows, reports pass through SetResultLocked to
 * TestStateItem::SetTestState, and MarkChangedLocked notes which rows changed. _m guards the rows
 * and their change marks, and methods ending in Locked expect the caller to hold it. The run
 * number lets ReportsOfRun discard reports from before a reset. NotifyUI is called after _m is
 * released, since the UI action may read the rows back.
 */
#include "netprobe/TestStateInfoBase.h"

#include <cmath>
#include <cstdio>

#include "netprobe/HybridNetTestUtility.h"

namespace SorvaHybrid {
namespace {

std::mutex g_updateMutex;
TestStateInfoBase::Action g_updateGameUI;

// Open rows are those with a number from 0 to 2; the rest stay as they are until ResetRowsLocked
// or SetItems.
bool IsOpen(ENetTestState s) {
  const auto v = static_cast<int32_t>(s);
  return v >= 0 && v <= 2;
}

template <class Urls>
std::vector<TestStateItem> RowsOf(const Urls& urls, const std::string& desc) {
  std::vector<TestStateItem> rows;
  rows.reserve(urls.size());
  // Numbers start at 1: with desc Gate, index 0 passes Gate1 to GetUrlName.
  for (size_t i = 0; i < urls.size(); ++i)
    rows.emplace_back(HybridNetTestUtility::GetUrlName(urls[i], desc + std::to_string(i + 1)), ENetTestState::DEFAULT);
  return rows;
}

bool HasAddresses(const std::optional<std::vector<std::string>>& urls) { return urls && !urls->empty(); }

}  // namespace

bool TestStateItem::SetTestState(ENetTestState state) {
  // A closed row refuses every change, so the first final result stands and a later report cannot
  // replace it. An equal state gives false too, which spares a needless change mark.
  if (!IsOpen(State) || State == state) return false;
  State = state;
  return true;
}

void TestStateItem::GetStateStr(std::string& out) const {
  out.clear();
  // StateStr, such as a download speed, takes the place of the state word. Without it a PREPARE
  // row gives an empty text, since AddPrepareItem already puts that word in the name.
  if (!StateStr.empty()) {
    HybridNetTestUtility::GetNetColorStr(ENetStrColor::Normal, StateStr, out);
  } else if (State != ENetTestState::PREPARE) {
    HybridNetTestUtility::GetNetTestStateStr(State, out);
  }
}

std::string TestStateItem::GetStateStr() const {
  std::string out;
  GetStateStr(out);
  return out;
}

void TestStateInfoBase::SetUpdateGameUI(Action action) {
  std::lock_guard<std::mutex> lock(g_updateMutex);
  g_updateGameUI = std::move(action);
}

TestStateInfoBase::Action TestStateInfoBase::UpdateGameUI() {
  std::lock_guard<std::mutex> lock(g_updateMutex);
  return g_updateGameUI;
}

void TestStateInfoBase::NotifyUI() {
  // Copied out of the lock: the action may take locks of its own.
  Action action = UpdateGameUI();
  if (action) action();
}

TestStateInfoBase::TestStateInfoBase(ENetTestType type, std::string desc)
    : netTestType(type), TestName(std::move(desc)) {}

void TestStateInfoBase::UpdateInfoState(ENetTestState state) { netTestState = state; }

std::string TestStateInfoBase::GetItemName(int32_t) const { return {}; }

// Changes only rows that are still open and does not call NotifyUI.
void TestStateInfoBase::DoStopTestByPlayer() {
  std::lock_guard<std::mutex> lock(_m);
  for (size_t i = 0; i < stateItems.size(); ++i)
    if (stateItems[i].SetTestState(ENetTestState::INTERRUPT)) MarkChangedLocked(i);
}

bool TestStateInfoBase::IsOver() const {
  std::lock_guard<std::mutex> lock(_m);
  // With no rows at all the test counts as over.
  for (const auto& row : stateItems)
    if (IsOpen(row.State)) return false;
  return true;
}

void TestStateInfoBase::SetTestResult(int32_t id, int32_t ret) {
  SetTestResult(id, ret == 1 ? ENetTestState::SUCCESS : ENetTestState::FAILED);
}

void TestStateInfoBase::SetTestResult(int32_t id, ENetTestState state) {
  bool valid;
  {
    std::lock_guard<std::mutex> lock(_m);
    valid = SetResultLocked(id, state);
  }
  // valid tells that the id exists, not that the row changed, so a repeated report still calls
  // NotifyUI.
  if (valid) NotifyUI();
}

bool TestStateInfoBase::SetResultLocked(int32_t id, ENetTestState state) {
  if (id < 0 || static_cast<size_t>(id) >= stateItems.size()) return false;
  if (stateItems[static_cast<size_t>(id)].SetTestState(state)) MarkChangedLocked(static_cast<size_t>(id));
  return true;
}

void TestStateInfoBase::SetAllItemsState(ENetTestState state) {
  std::lock_guard<std::mutex> lock(_m);
  for (size_t i = 0; i < stateItems.size(); ++i)
    if (stateItems[i].SetTestState(state)) MarkChangedLocked(i);
}

void TestStateInfoBase::ResetRowsLocked() {
  for (auto& row : stateItems) {
    // Written directly, since SetTestState would refuse to reopen a finished row.
    row.State = ENetTestState::DEFAULT;
    row.StateStr.clear();
  }
  _allChanged = true;
}

void TestStateInfoBase::ResetTargetInfo() {
  std::lock_guard<std::mutex> lock(_m);
  BeginRun();
  ResetRowsLocked();
}

void TestStateInfoBase::ResetOrNoData(bool hasAddresses) {
  if (hasAddresses) {
    // The qualified name calls the base body: derived ResetTargetInfo methods call this one, and a
    // virtual call would lead back here without end.
    TestStateInfoBase::ResetTargetInfo();
  } else {
    BeginRun();
    AddNoDataItem();
  }
}

void TestStateInfoBase::AddPrepareItem() {
  SetItems({TestStateItem(HybridNetTestUtility::GetNetTestStateStr(ENetTestState::PREPARE), ENetTestState::PREPARE)});
}

void TestStateInfoBase::AddNoDataItem() {
  SetItems({TestStateItem(HybridNetTestUtility::StrNoData, ENetTestState::FAILED)});
}

void TestStateInfoBase::SetItems(std::vector<TestStateItem> items) {
  std::lock_guard<std::mutex> lock(_m);
  stateItems = std::move(items);
  // The marks must match the new row count, because MarkChangedLocked indexes _changed by row. The
  // reserve below is enough for these rows, as each enters the list at most once until it is
  // cleared.
  _changed.assign(stateItems.size(), 0);
  _changedList.clear();
  _changedList.reserve(stateItems.size());
  _allChanged = true;
}

size_t TestStateInfoBase::ItemCount() const {
  std::lock_guard<std::mutex> lock(_m);
  return stateItems.size();
}

TestStateItem TestStateInfoBase::Item(size_t index) const {
  std::lock_guard<std::mutex> lock(_m);
  return index < stateItems.size() ? stateItems[index] : TestStateItem();
}

std::vector<TestStateItem> TestStateInfoBase::Items() const {
  std::lock_guard<std::mutex> lock(_m);
  return stateItems;
}

// fetch_add returns the old number, so run 4 becomes 5 and 5 is returned.
uint64_t TestStateInfoBase::BeginRun() { return _run.fetch_add(1, std::memory_order_acq_rel) + 1; }

std::function<void(int32_t, int32_t)> TestStateInfoBase::ReportsOfRun(uint64_t run) {
  // Holding a weak pointer, the callback does not keep this object alive. If no shared_ptr owns
  // the object, weak stays empty and each report is dropped.
  std::weak_ptr<TestStateInfoBase> weak = weak_from_this();
  return [weak, run](int32_t id, int32_t ret) {
    auto self = weak.lock();
    if (!self) return;
    bool valid;
    {
      std::lock_guard<std::mutex> lock(self->_m);
      // Checked under the lock that a reset bumps the run under: a late
      // report either lands before the reset (which then clears it) or
      // sees the new run.
      if (self->CurrentRun() != run) return;
      valid = self->SetResultLocked(id, ret == 1 ? ENetTestState::SUCCESS : ENetTestState::FAILED);
    }
    if (valid) NotifyUI();
  };
}

void TestStateInfoBase::MarkAllChanged() {
  std::lock_guard<std::mutex> lock(_m);
  _allChanged = true;
}

void TestStateInfoBase::MarkChangedLocked(size_t index) {
  // The flag in _changed keeps a row from being listed twice; once _allChanged is set, single
  // marks would add nothing.
  if (_allChanged || _changed[index]) return;
  _changed[index] = 1;
  _changedList.push_back(static_cast<int32_t>(index));
}

void TestStateInfoBase::ClearChangedLocked() {
  // Resets only the listed flags, so the cost follows the number of changed rows. The flags must
  // go before the list that names them.
  for (int32_t i : _changedList) _changed[static_cast<size_t>(i)] = 0;
  _changedList.clear();
  _allChanged = false;
}

// --- NetSSOTestInfo

NetSSOTestInfo::NetSSOTestInfo(ENetTestType type, const std::optional<std::vector<std::string>>& urls,
                               std::string desc)
    : TestStateInfoBase(type, std::move(desc)), testUrls(urls.value_or(std::vector<std::string>{})) {
  SetItems(RowsOf(testUrls, TestName));
}

std::string NetSSOTestInfo::GetItemName(int32_t index) const {
  std::lock_guard<std::mutex> lock(_m);
  if (index < 0 || static_cast<size_t>(index) >= stateItems.size()) return {};
  return stateItems[static_cast<size_t>(index)].Name;
}

// --- DownloadTestInfo

DownloadTestInfo::DownloadTestInfo(ENetTestType type, const std::optional<std::vector<std::string>>& urls,
                                   std::string desc, const std::string& extra)
    : TestStateInfoBase(type, std::move(desc)) {
  SetTestUrls(urls, extra);
}

void DownloadTestInfo::SetTestUrls(const std::optional<std::vector<std::string>>& urls, const std::string& extra) {
  if (!HasAddresses(urls)) {
    testUrls.reset();
    downloadSpeed.clear();
    AddNoDataItem();
    return;
  }
  std::vector<std::string> derived;
  derived.reserve(urls->size());
  for (const auto& url : *urls) {
    // Trims slashes at the end so that extra can bring its own: host/a// with extra /f gives
    // host/a/f.
    size_t end = url.size();
    while (end > 0 && (url[end - 1] == '/' || url[end - 1] == '\\')) --end;
    derived.push_back(url.substr(0, end) + extra);
  }
  // -1 stands for no speed yet, until SetDownloadTime replaces it.
  downloadSpeed.assign(derived.size(), -1.0f);
  SetItems(RowsOf(derived, TestName));
  testUrls = std::move(derived);
}

void DownloadTestInfo::ResetTargetInfo() { ResetOrNoData(HasAddresses(testUrls)); }

void DownloadTestInfo::SetUrlIsTesting(int32_t i) {
  {
    std::lock_guard<std::mutex> lock(_m);
    // The result is ignored, so NotifyUI runs even for an index without a row.
    SetResultLocked(i, ENetTestState::TESTING);
  }
  NotifyUI();
}

void DownloadTestInfo::SetDownloadTime(int32_t index, double time) {
  // A clock that stood still or a bad reading would give an infinite or
  // negative figure; such a download shows its word only.
  if (!(time > 0) || !std::isfinite(time)) return;
  std::lock_guard<std::mutex> lock(_m);
  if (index < 0 || static_cast<size_t>(index) >= downloadSpeed.size()) return;
  // Dividing by 1000000 takes time as microseconds: 2000000 gives 2 s, hence half of BaseSize per
  // second.
  const double speed = BaseSize / (time / 1000000.0);
  const float stored = static_cast<float>(speed);
  downloadSpeed[static_cast<size_t>(index)] = stored;
  if (static_cast<size_t>(index) >= stateItems.size()) return;
  char text[64];
  std::snprintf(text, sizeof text, " %.2fKb/s", static_cast<double>(stored));
  stateItems[static_cast<size_t>(index)].StateStr = text;
  // Marked here because the text changes without going through SetTestState.
  MarkChangedLocked(static_cast<size_t>(index));
}

std::vector<float> DownloadTestInfo::DownloadSpeeds() const {
  std::lock_guard<std::mutex> lock(_m);
  return downloadSpeed;
}

// --- GameServerTestInfo

GameServerTestInfo::GameServerTestInfo(ENetTestType type, const std::optional<std::vector<std::string>>& urls,
                                       std::string desc)
    : TestStateInfoBase(type, std::move(desc)) {
  SetTestItem(urls);
}

void GameServerTestInfo::SetTestItem(const std::optional<std::vector<std::string>>& urls) {
  if (!HasAddresses(urls)) {
    testUrls.reset();
    AddNoDataItem();
    return;
  }
  testUrls = urls;
  SetItems(RowsOf(*testUrls, TestName));
  NotifyUI();
}

void GameServerTestInfo::DoStopTestByPlayer() {
  // Rows are marked first, so a report set off by StopRPCNetTest would find them already
  // interrupted.
  TestStateInfoBase::DoStopTestByPlayer();
  HybridNetTestUtility::StopRPCNetTest();
}

void GameServerTestInfo::ResetTargetInfo() { ResetOrNoData(HasAddresses(testUrls)); }

}  // namespace SorvaHybrid
