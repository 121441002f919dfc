/*
 * Exercises the row model of the diagnostics screen: it builds info objects from literal
 * addresses, feeds them results directly and compares the rows, texts, speeds, redraw calls and
 * drained indexes that come out. Two signals are checked apart: the UpdateGameUI action, which
 * follows a report, and the changed-row list, which takes a row only when it changes or is reset.
 * The action is static, shared by every info object, so the cases that count it install and remove
 * it through a guard object. The reporter cases create their info with make_shared, because a
 * reporter holds it weakly.
 */
#include "netprobe/TestStateInfoBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "netprobe/HybridNetTestUtility.h"

namespace SorvaHybrid {
namespace {

using S = ENetTestState;
using Urls = std::optional<std::vector<std::string>>;

std::string Word(S s) { return HybridNetTestUtility::GetNetTestStateStr(s); }

// Counts UpdateGameUI calls while it lives.
struct UiCounter {
  // Held by shared_ptr and captured by copy, so a copy of the action that outlives this guard
  // still increments a live counter.
  std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
  UiCounter() {
    TestStateInfoBase::SetUpdateGameUI([c = calls] { ++*c; });
  }
  // An empty action counts as not installed, so reports made by later cases do not reach this
  // counter.
  ~UiCounter() { TestStateInfoBase::SetUpdateGameUI({}); }
  int operator*() const { return calls->load(); }
};

// Items() returns a copy taken under the lock, so the loop itself runs without holding it.
std::vector<S> States(const TestStateInfoBase& info) {
  std::vector<S> out;
  for (auto& row : info.Items()) out.push_back(row.State);
  return out;
}

TEST(TestStateInfo, FinalRowsKeepTheirStateUntilReset) {
  // Each operation, applied to one open and one final row.
  struct Case {
    const char* what;
    // The generic lambdas are instantiated with the base type, so each operation goes through
    // virtual dispatch. An int second argument picks the pass/fail overload of SetTestResult, an
    // S:: value the state overload.
    std::function<void(TestStateInfoBase&)> op;
    // TESTING is still an open state: PREPARE replaces it in row 3, and a ret of 2 turns that row
    // into FAILED because only 1 means success.
    std::vector<S> after;  // rows start as {SUCCESS, DEFAULT, FAILED, TESTING}
  } cases[] = {
      {"SetAllItemsState TESTING", [](auto& i) { i.SetAllItemsState(S::TESTING); }, {S::SUCCESS, S::TESTING, S::FAILED, S::TESTING}},
      {"SetAllItemsState PREPARE", [](auto& i) { i.SetAllItemsState(S::PREPARE); }, {S::SUCCESS, S::PREPARE, S::FAILED, S::PREPARE}},
      {"SetTestResult(0, FAILED)", [](auto& i) { i.SetTestResult(0, S::FAILED); }, {S::SUCCESS, S::DEFAULT, S::FAILED, S::TESTING}},
      {"SetTestResult(1, 1)", [](auto& i) { i.SetTestResult(1, 1); }, {S::SUCCESS, S::SUCCESS, S::FAILED, S::TESTING}},
      {"SetTestResult(1, 0)", [](auto& i) { i.SetTestResult(1, 0); }, {S::SUCCESS, S::FAILED, S::FAILED, S::TESTING}},
      {"SetTestResult(3, 2)", [](auto& i) { i.SetTestResult(3, 2); }, {S::SUCCESS, S::DEFAULT, S::FAILED, S::FAILED}},
      {"SetTestResult(2, 1)", [](auto& i) { i.SetTestResult(2, 1); }, {S::SUCCESS, S::DEFAULT, S::FAILED, S::TESTING}},
      {"SetTestResult(4, 1) past the rows", [](auto& i) { i.SetTestResult(4, 1); }, {S::SUCCESS, S::DEFAULT, S::FAILED, S::TESTING}},
      {"SetTestResult(-1, 1)", [](auto& i) { i.SetTestResult(-1, 1); }, {S::SUCCESS, S::DEFAULT, S::FAILED, S::TESTING}},
      {"DoStopTestByPlayer", [](auto& i) { i.DoStopTestByPlayer(); }, {S::SUCCESS, S::INTERRUPT, S::FAILED, S::INTERRUPT}},
      {"ResetTargetInfo", [](auto& i) { i.ResetTargetInfo(); }, {S::DEFAULT, S::DEFAULT, S::DEFAULT, S::DEFAULT}},
  };
  // Each case gets a fresh info, since final rows left by one operation would block the next. Row
  // 1 is not touched here and stays DEFAULT.
  for (auto& c : cases) {
    NetSSOTestInfo info(ENetTestType::NetWorkSSOTest, Urls({"a", "b", "c", "d"}), "P");
    info.SetTestResult(0, S::SUCCESS);
    info.SetTestResult(2, S::FAILED);
    info.SetTestResult(3, S::TESTING);
    c.op(info);
    EXPECT_EQ(States(info), c.after) << c.what;
  }
}

TEST(TestStateInfo, UpdateGameUIRunsForEveryValidReportOnly) {
  UiCounter ui;
  NetSSOTestInfo info(ENetTestType::NetWorkSSOTest, Urls({"a", "b"}), "P");
  info.SetTestResult(0, 1);
  info.SetTestResult(0, 0);  // final already: no change, still a redraw
  info.SetTestResult(2, 1);  // not a row
  info.SetTestResult(-1, S::SUCCESS);
  EXPECT_EQ(*ui, 2);
  info.SetAllItemsState(S::TESTING);
  info.DoStopTestByPlayer();
  info.ResetTargetInfo();
  // The bulk operations change rows without invoking the action, so the count stays at the two
  // reports for row 0.
  EXPECT_EQ(*ui, 2);
}

TEST(TestStateInfo, IsOverOnlyWhenEveryRowIsFinal) {
  // Without addresses this kind has no rows at all, unlike the download and game-server kinds,
  // which show a no-data row.
  NetSSOTestInfo none(ENetTestType::NetWorkSSOTest, std::nullopt, "SSOTestPoint");
  EXPECT_EQ(none.ItemCount(), 0u);
  EXPECT_TRUE(none.IsOver());
  NetSSOTestInfo two(ENetTestType::NetWorkSSOTest, Urls({"a", "b"}), "P");
  EXPECT_FALSE(two.IsOver());
  two.SetTestResult(0, 1);
  EXPECT_FALSE(two.IsOver());
  // INTERRUPT is final too, so a stopped run counts as over.
  two.SetTestResult(1, S::INTERRUPT);
  EXPECT_TRUE(two.IsOver());
}

TEST(TestStateInfo, RowsOfEachKind) {
  // Addresses, names and the no-data row of the three kinds.
  NetSSOTestInfo sso(ENetTestType::NetWorkSSOTest, Urls({"http://sso.region.com/", "http://127.0.0.1:1/sso/"}),
                     "SSOTestPoint");
  ASSERT_EQ(sso.ItemCount(), 2u);
  // The dotted labels of the host give upper-case initials: sso.region.com yields S, R and C.
  EXPECT_EQ(sso.Item(0).Name, "SRC0");
  EXPECT_EQ(sso.Item(1).Name, "1001");  // 127.0.0.1 gives its initials
  EXPECT_EQ(sso.GetItemName(1), "1001");
  EXPECT_EQ(sso.GetItemName(2), "");
  // SSO addresses are kept as given, trailing slash included; the download kind rewrites its own.
  EXPECT_EQ(sso.testUrls[0], "http://sso.region.com/");

  NetSSOTestInfo plain(ENetTestType::NetWorkSSOTest, Urls({"nohost", "x"}), "SSOTestPoint");
  // A host without dots gives no initials, so the name falls back to the description plus the row
  // number counted from 1: index 0 becomes SSOTestPoint1.
  EXPECT_EQ(plain.Item(0).Name, "SSOTestPoint1");
  EXPECT_EQ(plain.Item(1).Name, "SSOTestPoint2");

  DownloadTestInfo cdn(ENetTestType::DownloadResTest, Urls({"http://cdn.game.net//\\/", "http://h/x", "base"}),
                       "HybridUpdate", "/tester");
  ASSERT_TRUE(cdn.testUrls);
  EXPECT_EQ(*cdn.testUrls,
            (std::vector<std::string>{"http://cdn.game.net/tester", "http://h/x/tester", "base/tester"}));
  EXPECT_EQ(cdn.Item(0).Name, "CGN");
  EXPECT_EQ(cdn.Item(1).Name, "HybridUpdate2");
  EXPECT_EQ(cdn.DownloadSpeeds(), (std::vector<float>{-1, -1, -1}));
  EXPECT_EQ(cdn.GetItemName(0), "");  // only SSO rows answer with a name

  // A missing list and an empty one must behave alike.
  for (const Urls& urls : {Urls(), Urls(std::vector<std::string>{})}) {
    DownloadTestInfo d(ENetTestType::DownloadResTest, urls, "HybridUpdate", "/tester");
    GameServerTestInfo g(ENetTestType::GameConnectTest, urls, "GameServer");
    for (TestStateInfoBase* info : {static_cast<TestStateInfoBase*>(&d), static_cast<TestStateInfoBase*>(&g)}) {
      ASSERT_EQ(info->ItemCount(), 1u);
      EXPECT_EQ(info->Item(0).Name, "No Valid Data");
      EXPECT_EQ(info->Item(0).State, S::FAILED);
      // This row has no address that could ever report, so a plain reset to DEFAULT would leave it
      // open and IsOver false.
      info->ResetTargetInfo();  // the same single row again
      ASSERT_EQ(info->ItemCount(), 1u);
      EXPECT_EQ(info->Item(0).State, S::FAILED);
    }
    // An empty list is stored as no value, so after construction a set testUrls holds at least one
    // address.
    EXPECT_FALSE(d.testUrls);
    EXPECT_FALSE(g.testUrls);
  }

  GameServerTestInfo game(ENetTestType::GameConnectTest, Urls({"api.game.cn:8000", "1.2.3.4"}), "GameServer");
  EXPECT_EQ(game.Item(0).Name, "AGC1");
  EXPECT_EQ(game.Item(1).Name, "1234");
}

TEST(TestStateInfo, StateColumnText) {
  TestStateItem row("n", S::DEFAULT);
  struct Case {
    S state;
    std::string stateStr;
    // A StateStr wins over every state, even PREPARE, and takes the [FFFFFF] tag instead of the
    // state's own colour.
    std::string shown;
  } cases[] = {
      {S::DEFAULT, "", "[FFFFFF]Waiting[-]"},
      {S::TESTING, "", "[FFFFFF]Testing[-]"},
      {S::PREPARE, "", ""},  // a prepare row shows its word as its name
      {S::SUCCESS, "", "[32FA32]Success[-]"},
      {S::INTERRUPT, "", "[DC1414]Interrupt[-]"},
      {S::FAILED, "", "[DC1414]Failed[-]"},
      {S::SUCCESS, " 102.40Kb/s", "[FFFFFF] 102.40Kb/s[-]"},
      {S::PREPARE, "x", "[FFFFFF]x[-]"},
      {static_cast<S>(9), "", ""},
  };
  for (auto& c : cases) {
    // The fields are written directly because SetTestState would refuse to leave a final state,
    // such as SUCCESS for INTERRUPT.
    row.State = c.state;
    row.StateStr = c.stateStr;
    EXPECT_EQ(row.GetStateStr(), c.shown) << static_cast<int>(c.state) << " " << c.stateStr;
  }
  NetSSOTestInfo info(ENetTestType::NetWorkSSOTest, Urls({"a"}), "P");
  info.AddPrepareItem();
  // Still one row: the prepare row replaced the address row instead of joining it.
  ASSERT_EQ(info.ItemCount(), 1u);
  EXPECT_EQ(info.Item(0).Name, "[FFFFFF]Preparing[-]");
  EXPECT_EQ(info.Item(0).GetStateStr(), "");
}

TEST(TestStateInfo, DownloadSpeedFigure) {
  struct Case {
    // NaN fails every ordered comparison, so rejecting only time <= 0 would let it through, and
    // infinity would otherwise produce a figure of zero.
    double ticks;
    std::string shown;  // empty: no figure
    // Compared exactly below, so the one-third case computes in double and then narrows to float.
    float speed;
  } cases[] = {
      {10000000, " 102.40Kb/s", 102.4f},
      {2500000, " 409.60Kb/s", 409.6f},
      {3000000, " 341.33Kb/s", static_cast<float>(1024.0 / 3)},
      {1, " 1024000000.00Kb/s", 1.024e9f},
      {0, "", -1},  // a clock that did not move gives no infinite figure
      {-2500000, "", -1},
      {std::numeric_limits<double>::quiet_NaN(), "", -1},
      {std::numeric_limits<double>::infinity(), "", -1},
  };
  for (auto& c : cases) {
    DownloadTestInfo info(ENetTestType::DownloadResTest, Urls({"a"}), "D", "/tester");
    // The row is final before the time arrives: finality guards State, while StateStr can still be
    // filled in.
    info.SetTestResult(0, S::SUCCESS);
    info.SetDownloadTime(0, c.ticks);
    info.SetDownloadTime(1, c.ticks);  // not a row: nothing
    EXPECT_EQ(info.Item(0).StateStr, c.shown) << c.ticks;
    EXPECT_EQ(info.DownloadSpeeds(), std::vector<float>{c.speed}) << c.ticks;
    EXPECT_EQ(info.Item(0).GetStateStr(), c.shown.empty() ? Word(S::SUCCESS) : "[FFFFFF]" + c.shown + "[-]");
  }
}

TEST(TestStateInfo, SetUrlIsTestingRedrawsAlsoForAnIndexOutsideTheRows) {
  UiCounter ui;
  DownloadTestInfo info(ENetTestType::DownloadResTest, Urls({"a"}), "D", "/tester");
  info.SetUrlIsTesting(0);
  info.SetUrlIsTesting(5);
  EXPECT_EQ(States(info), std::vector<S>{S::TESTING});
  // Index 5 changes no row but still reaches the action, unlike SetTestResult, which drops such an
  // id before notifying.
  EXPECT_EQ(*ui, 2);
}

TEST(TestStateInfo, ReportsOfAnOlderRunOrAGoneInfoChangeNothing) {
  UiCounter ui;
  auto info = std::make_shared<NetSSOTestInfo>(ENetTestType::NetWorkSSOTest, Urls({"a", "b"}), "P");
  auto first = info->ReportsOfRun(info->BeginRun());
  first(0, 1);
  EXPECT_EQ(States(*info), (std::vector<S>{S::SUCCESS, S::DEFAULT}));
  info->ResetTargetInfo();  // a new run: the first run's reporter is stale
  auto second = info->ReportsOfRun(info->BeginRun());
  first(0, 0);
  first(1, 0);
  EXPECT_EQ(States(*info), (std::vector<S>{S::DEFAULT, S::DEFAULT}));
  second(1, 1);
  second(5, 1);  // not a row
  EXPECT_EQ(States(*info), (std::vector<S>{S::DEFAULT, S::SUCCESS}));
  // One call each for first(0, 1) and second(1, 1); stale reports and the id outside the rows do
  // not notify.
  EXPECT_EQ(*ui, 2);
  // Drops the last strong reference, so the reporter's weak one can no longer be locked.
  info.reset();
  second(0, 1);  // the info is gone: nothing to touch
  EXPECT_EQ(*ui, 2);
}

TEST(TestStateInfo, ConcurrentReportsAndRedrawsSeeWholeRows) {
  // Reporters on several threads against a reader that drains changes, as
  // the screen does every frame; every row ends in the one state reported.
  auto info = std::make_shared<DownloadTestInfo>(ENetTestType::DownloadResTest,
                                                 Urls(std::vector<std::string>(64, "http://h.a.b")), "D", "/tester");
  // The initial run id is valid without BeginRun, as long as no newer run starts.
  auto report = info->ReportsOfRun(info->CurrentRun());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Strides of 4 give each thread its own rows: thread 1 reports 1, 5, 9 up to 61.
      for (int i = t; i < 64; i += 4) report(i, i % 2);
    });
  std::vector<S> drawn(64, S::DEFAULT);
  // The callback runs on the draining thread, so drawn needs no lock of its own.
  for (int k = 0; k < 200; ++k)
    info->DrainChangedRows([&](int32_t i, const TestStateItem& row) { drawn[static_cast<size_t>(i)] = row.State; });
  for (auto& t : threads) t.join();
  // Collects rows marked after the loop's last pass; joining first guarantees that no report is
  // still to come.
  info->DrainChangedRows([&](int32_t i, const TestStateItem& row) { drawn[static_cast<size_t>(i)] = row.State; });
  for (size_t i = 0; i < 64; ++i) EXPECT_EQ(drawn[i], i % 2 ? S::SUCCESS : S::FAILED) << i;
}

TEST(TestStateInfo, DrainVisitsOnlyChangedRowsAfterTheFirstFullOne) {
  NetSSOTestInfo info(ENetTestType::NetWorkSSOTest, Urls({"a", "b", "c"}), "P");
  std::vector<int32_t> seen;
  auto drain = [&] {
    seen.clear();
    // Runs with the info's lock held, and the mutex is not recursive: calling Item or ItemCount
    // from here would deadlock.
    info.DrainChangedRows([&](int32_t i, const TestStateItem&) { seen.push_back(i); });
    return seen;
  };
  EXPECT_EQ(drain(), (std::vector<int32_t>{0, 1, 2}));  // new rows: all
  EXPECT_EQ(drain(), std::vector<int32_t>{});
  info.SetTestResult(2, 1);
  info.SetTestResult(2, 1);
  info.SetTestResult(0, S::TESTING);
  // Rows come in the order they were first marked, not by index, and the repeated report does not
  // list row 2 twice.
  EXPECT_EQ(drain(), (std::vector<int32_t>{2, 0}));
  info.SetTestResult(2, 0);  // final: unchanged
  EXPECT_EQ(drain(), std::vector<int32_t>{});
  info.ResetTargetInfo();
  // Row 1 was DEFAULT already and is still visited, because a reset marks every row.
  EXPECT_EQ(drain(), (std::vector<int32_t>{0, 1, 2}));
}

TEST(NetTestStateGatherInfo, ForwardsToItsInfoWhenPresent) {
  NetTestStateGatherInfo slot;
  slot.DoInterrupt();  // no info: nothing
  slot.ResetData();
  auto info = std::make_shared<NetSSOTestInfo>(ENetTestType::NetWorkSSOTest, Urls({"a"}), "P");
  slot.AddStateInfo(info);
  EXPECT_EQ(slot.GetCurStateInfo(), info);
  slot.DoInterrupt();
  EXPECT_EQ(info->Item(0).State, S::INTERRUPT);
  slot.ResetData();
  // A reset through the slot reopens even an interrupted row.
  EXPECT_EQ(info->Item(0).State, S::DEFAULT);
}

}  // namespace
}  // namespace SorvaHybrid
