#pragma once
// The model behind the diagnostics screen: one row per tested address, the
// per-kind info objects that build the rows and record results, and the
// screen's slot per kind.
//
// A row's result is final once set: only ResetTargetInfo, or a rebuild of the
// rows, opens it again. Results arrive from pool threads (tester callbacks)
// and from any thread (the hot side's game-server test) while the screen reads
// the rows once per frame on the main thread, so every row read and every
// read-modify-write happens under the info object's lock. The row list is
// only resized by the builders, on the main thread.
//
// Info objects are held by shared_ptr; a callback that may outlive one holds a
// weak_ptr (ReportsOfRun) and reads as gone afterwards.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "netprobe/NetTestEnums.h"

namespace SorvaHybrid {

class TestStateItem {
 public:
  std::string Name;
  std::string StateStr;  // replaces the state word when not empty (the speed figure)
  ENetTestState State = ENetTestState::DEFAULT;

  TestStateItem() = default;
  TestStateItem(std::string name, ENetTestState state) : Name(std::move(name)), State(state) {}

  // Sets State only while the current state is open. True when it changed.
  bool SetTestState(ENetTestState state);
  // The text of the row's state column.
  std::string GetStateStr() const;
  // The same text written into <out> (cleared first), reusing its buffer.
  void GetStateStr(std::string& out) const;
};

class TestStateInfoBase : public std::enable_shared_from_this<TestStateInfoBase> {
 public:
  using Action = std::function<void()>;
  using StateCall = std::function<void(const std::shared_ptr<TestStateInfoBase>&)>;

  // Invoked after a result is recorded, from the reporting thread; the screen
  // installs an action that only marks it for a redraw.
  static void SetUpdateGameUI(Action action);
  static Action UpdateGameUI();

  ENetTestType netTestType = ENetTestType::NetWorkSSOTest;
  ENetTestState netTestState = ENetTestState::DEFAULT;  // nothing reads it
  StateCall stateCall;                                  // the screen's routine for this kind
  std::string TestName;                                 // fallback prefix of row names

  virtual ~TestStateInfoBase() = default;
  TestStateInfoBase(const TestStateInfoBase&) = delete;
  TestStateInfoBase& operator=(const TestStateInfoBase&) = delete;

  virtual void UpdateInfoState(ENetTestState state);
  // The name a freshly created cell shows for row <index>.
  virtual std::string GetItemName(int32_t index) const;
  // Every open row becomes INTERRUPT.
  virtual void DoStopTestByPlayer();
  // Every row is final (true without rows).
  virtual bool IsOver() const;
  // ret 1: SUCCESS, anything else FAILED. An id that is not a row is ignored.
  virtual void SetTestResult(int32_t id, int32_t ret);
  virtual void SetTestResult(int32_t id, ENetTestState state);
  virtual void SetAllItemsState(ENetTestState state);
  // Every row back to DEFAULT with an empty StateStr; starts a new run, so
  // that reports of an earlier run are ignored from now on.
  virtual void ResetTargetInfo();

  void AddPrepareItem();
  void AddNoDataItem();

  // Rows, read whole under the lock.
  size_t ItemCount() const;
  TestStateItem Item(size_t index) const;
  std::vector<TestStateItem> Items() const;

  // Runs. A run id is handed to the testers' callbacks; reports tagged with an
  // older run change nothing.
  uint64_t BeginRun();
  uint64_t CurrentRun() const { return _run.load(std::memory_order_acquire); }
  // A pass/fail reporter (id, ret) that holds this object weakly and drops
  // reports once the object is gone or a newer run began.
  std::function<void(int32_t, int32_t)> ReportsOfRun(uint64_t run);

  // Redraw support: calls f(index, row) for every row changed since the last
  // call, under the lock, and forgets them. Costs nothing per unchanged row.
  template <class F>
  void DrainChangedRows(F&& f) {
    std::lock_guard<std::mutex> lock(_m);
    if (_allChanged) {
      for (size_t i = 0; i < stateItems.size(); ++i) f(static_cast<int32_t>(i), stateItems[i]);
    } else {
      for (int32_t i : _changedList) f(i, stateItems[static_cast<size_t>(i)]);
    }
    ClearChangedLocked();
  }
  // The next drain visits every row (a cell list was rebuilt).
  void MarkAllChanged();

 protected:
  TestStateInfoBase(ENetTestType type, std::string desc);

  // Builders (main thread, never during a run).
  void SetItems(std::vector<TestStateItem> items);
  // Applies <state> to row <id> under the rule; false for an id that is not a
  // row. Caller holds _m.
  bool SetResultLocked(int32_t id, ENetTestState state);
  void MarkChangedLocked(size_t index);
  void ClearChangedLocked();
  void ResetRowsLocked();
  // The base reset with addresses, else the no-data row again.
  void ResetOrNoData(bool hasAddresses);
  // Invokes UpdateGameUI when installed (never under _m).
  static void NotifyUI();

  mutable std::mutex _m;
  std::vector<TestStateItem> stateItems;

 private:
  std::vector<uint8_t> _changed;
  std::vector<int32_t> _changedList;  // capacity = row count: marking never allocates
  bool _allChanged = true;
  std::atomic<uint64_t> _run{0};
};

class NetSSOTestInfo final : public TestStateInfoBase {
 public:
  NetSSOTestInfo(ENetTestType type, const std::optional<std::vector<std::string>>& urls, std::string desc);
  std::vector<std::string> testUrls;
  std::string GetItemName(int32_t index) const override;
};

class DownloadTestInfo final : public TestStateInfoBase {
 public:
  static constexpr double BaseSize = 1024.0;

  DownloadTestInfo(ENetTestType type, const std::optional<std::vector<std::string>>& urls, std::string desc,
                   const std::string& extra);
  std::optional<std::vector<std::string>> testUrls;
  std::vector<float> downloadSpeed;  // one per address, -1 until measured

  // Each address with every trailing "/" and "\" removed, then <extra>.
  void SetTestUrls(const std::optional<std::vector<std::string>>& urls, const std::string& extra);
  void ResetTargetInfo() override;
  void SetUrlIsTesting(int32_t i);
  // <time>: elapsed ticks of 100 ns. Shows BaseSize / seconds as "<speed>Kb/s".
  // A time that is not positive gives no figure (the row keeps its word).
  void SetDownloadTime(int32_t index, double time);
  std::vector<float> DownloadSpeeds() const;
};

class GameServerTestInfo final : public TestStateInfoBase {
 public:
  GameServerTestInfo(ENetTestType type, const std::optional<std::vector<std::string>>& urls, std::string desc);
  std::optional<std::vector<std::string>> testUrls;

  void SetTestItem(const std::optional<std::vector<std::string>>& urls);
  // Base rule, then the hot side's StopRPCNetTest.
  void DoStopTestByPlayer() override;
  void ResetTargetInfo() override;
};

// The screen's slot for one kind.
class NetTestStateGatherInfo {
 public:
  std::shared_ptr<TestStateInfoBase> targetInfo;
  ENetTestType curType = ENetTestType::NetWorkSSOTest;

  void AddStateInfo(std::shared_ptr<TestStateInfoBase> info) { targetInfo = std::move(info); }
  const std::shared_ptr<TestStateInfoBase>& GetCurStateInfo() const { return targetInfo; }
  void DoInterrupt() {
    if (targetInfo) targetInfo->DoStopTestByPlayer();
  }
  void ResetData() {
    if (targetInfo) targetInfo->ResetTargetInfo();
  }
};

}  // namespace SorvaHybrid
