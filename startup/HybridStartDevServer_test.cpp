// Whole launches against the sample build's loopback server (SSO actions and
// the content-delivery tree that the release tool wrote), one row per switch.
#include <gtest/gtest.h>

#include "devserver/DevServer.h"
#include "startup/HybridStart.h"
#include "startup/HybridStartTestSupport.h"
#include "startup/Multilanguage.h"

namespace StartupTest {
namespace {

using SorvaHybrid::HybridStart;

// The length of progress also picks the test's path: a row with exactly two values must stop at
// the server-closed box, and a row of another length must load fully. A new row that stops
// elsewhere needs its own branch in the test.
struct DevRow {
  const char* name;
  std::function<void(SorvaDev::DevServerOptions&)> options;
  std::vector<float> progress;
  std::vector<std::string> actions;  // the SSO actions and "cdn"/"broken" requests in order, reports left out
};
void PrintTo(const DevRow& row, std::ostream* os) { *os << row.name; }

struct DevLaunch : LaunchBase, ::testing::WithParamInterface<DevRow> {};

const std::vector<float> kBar{0.02f, 0.05f, 0.08f, 0.10f, 0.15f, 0.20f};
std::vector<float> Bar(std::vector<float> tail) {
  auto out = kBar;
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

// NoPatch leaves out the steps from 0.45 to 0.60 yet still makes three "cdn" requests.
// FailingFirstRoot expects three "broken" requests before the three to the good root, with the
// same progress as Patch.
const DevRow kDevRows[] = {
    {"Patch", [](SorvaDev::DevServerOptions&) {},
     Bar({0.30f, 0.40f, 0.45f, 0.50f, 0.55f, 0.60f, 0.65f, 0.80f, 0.90f, 0.95f}),
     {"ssoGetIP", "ssoGetCBundleUrl", "cdn", "cdn", "cdn"}},
    {"NoPatch", [](SorvaDev::DevServerOptions& o) { o.noPatch = true; },
     Bar({0.30f, 0.40f, 0.65f, 0.80f, 0.90f, 0.95f}), {"ssoGetIP", "ssoGetCBundleUrl", "cdn", "cdn", "cdn"}},
    {"FailingFirstRoot", [](SorvaDev::DevServerOptions& o) { o.failFirstRoot = true; },
     Bar({0.30f, 0.40f, 0.45f, 0.50f, 0.55f, 0.60f, 0.65f, 0.80f, 0.90f, 0.95f}),
     {"ssoGetIP", "ssoGetCBundleUrl", "broken", "broken", "broken", "cdn", "cdn", "cdn"}},
    {"ServerClosed",
     [](SorvaDev::DevServerOptions& o) {
       o.serverClosed = true;
       o.closedAction = 2;
       o.closedErrT = 9;
     },
     {0.02f, 0.05f}, {"ssoGetIP", "ssoGetCBundleUrl"}},
};

TEST_P(DevLaunch, AgainstTheSampleServer) {
  const DevRow& row = GetParam();
  PatchRelease();
  Package(v1);
  Local(v1);
  SorvaDev::DevServerOptions options;
  // Set before the row's options run, so a row can still override it. The server offers v2 while
  // package and local copy are v1.
  options.cdnRoot = v2.cdn;
  options.log = [](const std::string&) {};
  row.options(options);
  SorvaDev::DevServer server(options);
  ASSERT_TRUE(server.Running()) << server.Error();
  // The address comes from the running server, so this has to follow its start and precede Boot.
  InstallRuntimeData({server.SsoBaseUrl()});
  Boot();
  if (row.progress.size() == 2) {
    ASSERT_TRUE(Run([] { return !OpenBoxes().empty(); })) << Describe();
    EXPECT_EQ(BoxText(OpenBoxes()[0]), "sso 214:2,9\n" + SorvaHybrid::Multilanguage::GetString("server_closed"));
    // The condition is never true, so the launch keeps running for the whole limit; a step or
    // request made behind the box would then fail the comparisons below.
    Run([] { return false; }, 10);
  } else {
    ASSERT_TRUE(Run([] { return HybridStart::_loadFinished; })) << Describe();
    ExpectLocal(v2);
  }
  EXPECT_EQ(Progress(), row.progress);
  std::vector<std::string> actions;
  for (auto& r : server.Requests())
    if (r.action != "ssoCBundleError") actions.push_back(r.action);
  EXPECT_EQ(actions, row.actions);
  EXPECT_TRUE(server.Reports().empty());
  if (row.progress.size() != 2) {
    EXPECT_TRUE(Run(GameCodeRuns)) << Describe();
  }
}

INSTANTIATE_TEST_SUITE_P(Switches, DevLaunch, ::testing::ValuesIn(kDevRows),
                         [](const ::testing::TestParamInfo<DevRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace StartupTest
