/*
 * Checks the mapping from echo statuses to tester statuses and then runs real echoes against the
 * hosts of a NetnsLab. The lab test installs a ManualProbeTimer first, starts the testers, waits
 * for those that get an answer, and only then advances the timer to stop the one that stays
 * silent. The installed timer is shared state, so the test takes it out again at its end.
 */
#include "netprobe/SSOTesterPing.h"

#include <gtest/gtest.h>

#include <thread>

#include "netprobe/NetnsLab.h"
#include "testkit/LoopbackWait.h"

namespace SorvaHybrid {
namespace {

using SorvaHot::SSOTester::ManualProbeTimer;
using SorvaHot::SSOTester::ProbeTimer;
using SorvaHot::SSOTester::TestStatus;

TEST(SSOTesterPingTest, ReplyStatusesGiveTesterStatuses) {
  // Raw numbers check the values of the enum along with the mapping. The Error rows all reach the
  // default branch of StatusOf.
  const std::vector<std::pair<int, TestStatus>> table = {
      {0, TestStatus::Success},         {11002, TestStatus::InvalidUrl}, {11003, TestStatus::InvalidUrl},
      {11004, TestStatus::InvalidUrl},  {11005, TestStatus::InvalidUrl}, {11007, TestStatus::InvalidUrl},
      {11012, TestStatus::InvalidUrl},  {11018, TestStatus::InvalidUrl}, {11040, TestStatus::InvalidUrl},
      {11042, TestStatus::InvalidUrl},  {11045, TestStatus::InvalidUrl}, {11010, TestStatus::Timeout},
      {11013, TestStatus::Timeout},     {11014, TestStatus::Timeout},    {11041, TestStatus::Timeout},
      {11006, TestStatus::Error},       {11008, TestStatus::Error},      {11009, TestStatus::Error},
      {11015, TestStatus::Error},       {11016, TestStatus::Error},      {11043, TestStatus::Error},
      {11044, TestStatus::Error},       {-1, TestStatus::Error},         {11001, TestStatus::Error},
  };
  for (auto [code, status] : table)
    EXPECT_EQ(SSOTesterPing::StatusOf(static_cast<IPStatus>(code)), status) << code;
}

// Waits for an event of a real network exchange; the bound only keeps a
// broken run from hanging.
TEST(SSOTesterPingTest, ProbesTheRoutedLab) {
  if (auto why = Testing::NetnsLab::Unavailable()) GTEST_SKIP() << *why;
  Testing::NetnsLab lab;
  ASSERT_TRUE(lab.Routed());
  ASSERT_TRUE(lab.Enter("c"));
  // Time for the watchdog moves only through Advance, so a slow run cannot stop a tester early.
  auto timer = std::make_shared<ManualProbeTimer>();
  ProbeTimer::Install(timer);

  SSOTesterPing::Init({"http://10.71.2.2:8080/", "http://10.71.3.5/", "https://10.71.4.5/sso/",
                       "http://10.71.6.2/", "http://127.0.0.1/"});
  SSOTesterPing::TestUrls();
  auto t = [](int i) { return SSOTesterPing::GetTester(i); };
  EXPECT_EQ(t(0)->Host(), "10.71.2.2");
  EXPECT_EQ(t(2)->Host(), "10.71.4.5");
  // Tester 3 is left out, as its host never answers.
  ASSERT_TRUE(Testkit::WallUntil([&] { return t(0)->Finished() && t(1)->Finished() && t(2)->Finished() && t(4)->Finished(); }));
  EXPECT_EQ(t(0)->Status(), TestStatus::Success);
  EXPECT_EQ(t(0)->Error(), std::nullopt);
  // A 3 ms reply gives 30; a remainder would mean the cost was not RoundtripTime * 10.
  EXPECT_EQ(t(0)->TickCost() % 10, 0) << "tenths of milliseconds from a whole-millisecond round trip";
  EXPECT_EQ(t(1)->Status(), TestStatus::InvalidUrl);
  EXPECT_EQ(t(1)->Error(), "DestinationHostUnreachable");
  EXPECT_EQ(t(2)->Status(), TestStatus::InvalidUrl);
  EXPECT_EQ(t(2)->Error(), "DestinationProtocolUnreachable");
  EXPECT_EQ(t(4)->Status(), TestStatus::Success);
  EXPECT_EQ(t(3)->Status(), TestStatus::Pending) << "the silent host waits for its 10 s timeout";

  // Moves the timer 90 s on, which brings DoStopTest to the tester still pending, with no real
  // waiting.
  timer->Advance(90000);
  EXPECT_EQ(t(3)->Status(), TestStatus::Error);
  EXPECT_EQ(t(3)->Error(), "Stopped under DoStopTest command");
  EXPECT_EQ(t(0)->Status(), TestStatus::Success) << "the stop leaves finished testers alone";
  EXPECT_EQ(SSOTesterPing::PassedCollection(), (std::vector<int>{0, 4}));
  ProbeTimer::Install(nullptr);
}

}  // namespace
}  // namespace SorvaHybrid
