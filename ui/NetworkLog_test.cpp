/*
 * Tests the log's text formats and the viewer that displays them, on top of the dialog fixture's
 * player, templates and user data. The log is process-wide, so each test starts from a cleared
 * one. The viewer tests click the viewer's own buttons and step a frame after a rebuild before
 * they read the rows. The last test compares the clipboard bytes with the output of the iconv
 * command, which the machine must have.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "platform/android/JavaHost.h"
#include "ui/DialogTestKit_test.h"
#include "ui/NetworkLogCollect.h"
#include "ui/NetworkLogShow.h"

namespace SorvaHot {
namespace {

using Link = NetworkLogCollect::NetworkLinkType;

struct NetworkLogTest : dialogtest::DialogFixture {
  void SetUp() override {
    DialogFixture::SetUp();
    // The static log outlives a test, so entries of an earlier one would shift the indexes used
    // below.
    NetworkLogCollect::ClearOldLog();
    Platform::Application::SetPlatform(Platform::RuntimePlatform::Android);
    // Drops Java calls recorded earlier; the copy test looks at the last recorded call.
    Platform::JavaHost::Reset();
  }
  // Returns the label texts in the table's own child order. It goes through Instance(), so it
  // creates a viewer when there is none, and it needs the template to be present.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    auto* v = NetworkLogShow::Instance();
    for (auto* row : v->_showTable->GetChildList()) rows.push_back(row->GetComponentInChildren<Platform::UILabel>()->text());
    return rows;
  }
};

TEST_F(NetworkLogTest, EntriesCarryTheHeaderDeviceAndChannel) {
  NetworkLogCollect::AddErrorLog(Link::CDN);
  auto& e = NetworkLogCollect::GetDetailErrors().at(0);
  EXPECT_EQ(e.url, "Unknown");
  EXPECT_EQ(e.error, "Unknown");
  // "[{0} {1}] uid:{2} version:{3}" with the UTC time as "M/d H:m:s.ffff".
  EXPECT_TRUE(std::regex_match(e.commonHeader, std::regex(R"(\[CDN ([1-9]|1[0-2])/([1-9]|[12][0-9]|3[01]) ([0-9]|1[0-9]|2[0-3]):([0-9]|[1-5][0-9]):([0-9]|[1-5][0-9])\.[0-9]{4}\] uid:u-77 version:1\.2\.3)")))
      << e.commonHeader;
  EXPECT_EQ(e.detailHeader, "did:dev-9 channel:sorva_google responseHeader: N/A");
  EXPECT_EQ(e.AbstractMsg(), e.commonHeader + "\nurl:Unknown");
  EXPECT_EQ(e.DetailedMsg(), e.commonHeader + " " + e.detailHeader + "\nurl:Unknown\nerror:Unknown");

  // An empty user id leaves the value blank but keeps its label, as in "uid: version:1.2.3". Link
  // type 7 has no name, so the header opens with the number.
  userId = "";
  const std::string header = "unseen";
  NetworkLogCollect::AddErrorLog(static_cast<Link>(7), "timeout", "https://cdn.test/x", &header);
  // Taken after the second add, which may have moved the entries; e is not used beyond this point.
  auto& f = NetworkLogCollect::GetDetailErrors().at(1);
  EXPECT_TRUE(f.commonHeader.starts_with("[7 ")) << f.commonHeader;
  EXPECT_NE(f.commonHeader.find("] uid: version:1.2.3"), std::string::npos) << f.commonHeader;
  EXPECT_EQ(f.detailHeader.find("unseen"), std::string::npos);
  for (auto [type, name] : {std::pair{Link::SSO, "SSO"}, {Link::CDN, "CDN"}, {Link::SERVER, "SERVER"}})
    EXPECT_EQ(NetworkLogCollect::LinkTypeName(type), name);
}

TEST_F(NetworkLogTest, TimeTextDropsLeadingZerosAndKeepsFourFractionDigits) {
  // 2026-03-04 05:06:07.0891234 UTC, in 100 ns ticks since the Unix epoch.
  const long long ticks = 1772600767LL * 10'000'000 + 891234;
  EXPECT_EQ(NetworkLogCollect::TimeText(ticks), "3/4 5:6:7.0891");
  // The fraction is cut, not rounded: 9,999,999 ticks print as .9999 and do not carry into the
  // next second.
  EXPECT_EQ(NetworkLogCollect::TimeText(1798761599LL * 10'000'000 + 9'999'999), "12/31 23:59:59.9999");
}

TEST_F(NetworkLogTest, DigestsAndTheWholeText) {
  NetworkLogCollect::AddErrorLog(Link::SSO, "e1", "u1");
  NetworkLogCollect::AddErrorLog(Link::SERVER, "e2", "u2");
  const auto& es = NetworkLogCollect::GetDetailErrors();
  const std::string shortDigest = es[0].AbstractMsg() + "\n" + es[1].AbstractMsg() + "\n";
  EXPECT_EQ(NetworkLogCollect::GetAbstractInfo(), shortDigest);
  EXPECT_EQ(NetworkLogCollect::GetAllErrStr(), shortDigest + "\n" + es[0].DetailedMsg() + "\n" + es[1].DetailedMsg() + "\n");
  NetworkLogCollect::ClearOldLog();
  // With both digests empty, only the line break between them remains.
  EXPECT_EQ(NetworkLogCollect::GetAllErrStr(), "\n");
  EXPECT_TRUE(NetworkLogCollect::GetDetailErrors().empty());
}

TEST_F(NetworkLogTest, ViewerListsTheDigestThenEachEntryAndSurvivesSceneLoads) {
  EXPECT_FALSE(NetworkLogShow::Shown());
  NetworkLogShow::Init();  // created hidden
  ASSERT_TRUE(NetworkLogShow::Instance());
  EXPECT_FALSE(NetworkLogShow::Shown());
  EXPECT_TRUE(NetworkLogShow::Instance()->gameObject()->dontDestroyOnLoad());

  NetworkLogShow::Show();  // empty log: one empty row
  player.Step();
  EXPECT_EQ(Rows(), std::vector<std::string>{""});
  NetworkLogCollect::AddErrorLog(Link::SSO, "refused", "https://sso.test/ssoGetIP");
  NetworkLogShow::Show();
  // The second showing replaces the empty row of the first; after this frame only the two new rows
  // are listed.
  player.Step();
  const auto& e = NetworkLogCollect::GetDetailErrors()[0];
  EXPECT_EQ(Rows(), (std::vector<std::string>{NetworkLogCollect::GetAbstractInfo(), e.DetailedMsg()}));
  auto* v = NetworkLogShow::Instance();
  EXPECT_EQ((std::vector<std::string>{Text(v->_copyBtnLabel), Text(v->_exitBtnLabel), Text(v->_tipLabel)}),
            (std::vector<std::string>{"L:Copy", "L:ok", "L:Network_Detection_Tip"}));
  EXPECT_TRUE(NetworkLogShow::Shown());
  ASSERT_TRUE(ClickChild(v->gameObject(), "Exit"));
  EXPECT_FALSE(NetworkLogShow::Shown());
  NetworkLogShow::TryDestory();
  player.Step();
  EXPECT_EQ(Platform::GameObject::Find("NetworkLogShow"), nullptr);
}

TEST_F(NetworkLogTest, WithoutTheTemplateNothingHappens) {
  bundle->withheld = {"NetworkLogShow"};
  NetworkLogShow::Show();
  // Show has already tried once. Asking again also gives nullptr, so the failed attempt left
  // nothing behind in the handle.
  EXPECT_FALSE(NetworkLogShow::Instance());
  EXPECT_FALSE(NetworkLogShow::Shown());
}

// The clipboard gets the whole log as UTF-16BE bytes, the same as iconv makes.
TEST_F(NetworkLogTest, CopyPutsTheWholeLogOnTheClipboardAndHides) {
  // The dash and the Cyrillic letters are encoded differently in UTF-8 and UTF-16, so the check
  // covers more than ASCII padded with zero bytes.
  NetworkLogCollect::AddErrorLog(Link::CDN, "HTTP 503 — ошибка", "https://cdn.test/a");
  NetworkLogShow::Show();
  ASSERT_TRUE(ClickChild(NetworkLogShow::Instance()->gameObject(), "Copy"));
  EXPECT_FALSE(NetworkLogShow::Shown());
  auto calls = Platform::JavaHost::Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().method, "setClipboardContent");
  const auto& bytes = std::get<Platform::JavaBytes>(calls.back().args.at(0));
  const std::string text = NetworkLogCollect::GetAllErrStr();
  const std::string in = (dir / "log.txt").string();
  if (FILE* f = std::fopen(in.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  FILE* p = ::popen(("iconv -f UTF-8 -t UTF-16BE " + in).c_str(), "r");
  ASSERT_TRUE(p);
  std::string expected;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) expected.append(buf, n);
  // Checked before the comparison, so that a failed or absent iconv is reported as such and not as
  // a text mismatch.
  ASSERT_EQ(::pclose(p), 0) << "iconv missing?";
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

}  // namespace
}  // namespace SorvaHot
