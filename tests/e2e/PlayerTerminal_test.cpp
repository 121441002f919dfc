// The player as a person meets it: its options and set-up errors, and its
// screen on a real pseudo-terminal of 80x24 against the embedded server
// (the header in view, keys of more than one digit, toggles and inputs, the
// verdicts and exit codes).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>

#include <nlohmann/json.hpp>

#include "hotupdate/HotupdateTestSupport.h"
#include "platform/engine/FileUtil.h"
#include "tests/e2e/LaunchProcess.h"
#include "tests/e2e/PseudoTerminal.h"

namespace {
namespace fs = std::filesystem;
using SorvaE2E::Finished;
using SorvaHotTest::TempDir;

const std::string kSample = SAMPLE_DIR;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class PlayerOptions : public ::testing::Test {
 protected:
  // A configuration that names an SSO server of its own (nothing listens:
  // every case here is refused before a request is made).
  std::string ConfigNamingServers() {
    auto json = nlohmann::ordered_json::parse(Platform::FileUtil::ReadAll(kSample + "/resources/RuntimeData.json").value_or("{}"));
    json["_serverSSOUrls"] = {"http://127.0.0.1:9/sso/"};
    const std::string path = tmp / "RuntimeData.json";
    std::ofstream(path) << json.dump(2);
    return path;
  }
  TempDir tmp;
};

TEST_F(PlayerOptions, BadOptionsAndSetUpErrorsExitTwoWithOneClearLineBeforeTheLaunch) {
  std::ofstream(tmp / "a-file") << "x";
  const std::string config = ConfigNamingServers();
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"--data"}, "--data: 1 required"},
      {{"--fps", "0"}, "--fps: Value 0 not in range"},
      {{"--timeout", "-1"}, "--timeout: -1 is negative"},
      {{"--timeout", "soon"}, "--timeout: soon is not a number"},
      {{"--auto-tries", "-2"}, "--auto-tries: -2 is negative"},
      {{"--config", config, "--cdn", kSample + "/cdn"}, "--cdn sets up the embedded server, but the configuration"},
      {{"--config", config, "--server-log", tmp / "server.log"}, "--server-log sets up the embedded server"},
      {{"--cdn", tmp / "no-such-tree"}, "no content-delivery folder " + tmp / "no-such-tree"},
      {{"--data", tmp / "a-file/data"}, "cannot create the data folder"},
      // A folder that exists but takes no files, also for root.
      {{"--data", "/proc"}, "the data folder /proc cannot be written"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{PLAYER_EXE, "--plain"};
    if (c.args[0] != "--data") argv.insert(argv.end(), {"--data", tmp / "data"});
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Finished f = SorvaE2E::Run(argv, 60);
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(f.exitCode, 2) << joined << f.out << f.err;
    EXPECT_TRUE(Contains(f.err, c.says)) << joined << "\n" << f.err;
    // Refused before anything of the launch is shown.
    EXPECT_FALSE(Contains(f.out, "progress ")) << joined << f.out;
  }
}

TEST_F(PlayerOptions, HelpListsTheExitCodesAndExitsZero) {
  Finished f = SorvaE2E::Run({PLAYER_EXE, "--help"}, 60);
  EXPECT_EQ(f.exitCode, 0) << f.err;
  for (const char* line : {"Exit codes:", "  0 ", "  1 ", "  2 ", "  130 "})
    EXPECT_TRUE(Contains(f.out, line)) << line << "\n" << f.out;
}

// A download that takes a while says how far it has got, from the reader's
// own count and the size the response announced: a plain line every few
// seconds. The server's rate cap makes the download last longer than that.
TEST_F(PlayerOptions, ALongDownloadSaysEveryFewSecondsHowMuchHasArrived) {
  SorvaE2E::Background server({DEVSERVER_EXE, "--cdn", kSample + "/cdn", "--no-patch", "--slow", "400000"});
  const std::string first = server.WaitForLine("devserver: SSO base ");
  ASSERT_FALSE(first.empty()) << "devserver did not start";
  auto json = nlohmann::ordered_json::parse(Platform::FileUtil::ReadAll(kSample + "/resources/RuntimeData.json").value_or("{}"));
  json["_serverSSOUrls"] = {first.substr(std::string("devserver: SSO base ").size())};
  const std::string config = tmp / "slow.json";
  std::ofstream(config) << json.dump(2);
  Finished f = SorvaE2E::Run({PLAYER_EXE, "--plain", "--data", tmp / "data", "--config", config, "--timeout", "200"}, 240);
  ASSERT_EQ(f.exitCode, 0) << f.out << f.err;
  char size[32];
  std::snprintf(size, sizeof size, "%.1f MB",
                static_cast<double>(fs::file_size(kSample + "/cdn/android/" SAMPLE_HYBRID_ID "/h")) / 1e6);
  const std::regex still("  still downloading the whole data: [0-9.]+ [kM]?B of " + std::string(size) +
                         " received, [0-9]+ s");
  EXPECT_TRUE(std::regex_search(f.out, still)) << size << "\n" << f.out;
  EXPECT_TRUE(Contains(f.out, "progress 0.65 downloading the whole data\n")) << f.out;
}

// ---- the screen on a pseudo-terminal ----

using SorvaE2E::PseudoTerminal;
using SorvaE2E::ScreenModel;

// The number the screen gives a control captioned `caption` ("(12) Copy"),
// and how many controls the key line offers; 0 when not on the screen.
size_t NumberOn(const ScreenModel& s, const std::string& caption, size_t& count) {
  const std::string text = s.Text();
  std::smatch m;
  count = 0;
  if (std::regex_search(text, m, std::regex(R"(keys: 1-(\d+))")))
    count = std::stoul(m[1]);
  else if (text.find("keys: 1 press") != std::string::npos)
    count = 1;
  const std::regex control(R"(\((\d+)\) (?:\[[ x]\] )?)" + std::regex_replace(caption, std::regex(R"([\[\]().*+?/\\])"), R"(\$&)"));
  return std::regex_search(text, m, control) ? std::stoul(m[1]) : 0;
}

// `first` on the screen, and `then` somewhere after it.
bool ShowsInOrder(const ScreenModel& s, const std::string& first, const std::string& then) {
  const std::string text = s.Text();
  const size_t at = text.find(first);
  return at != std::string::npos && text.find(then, at) != std::string::npos;
}

class PlayerScreen : public ::testing::Test {
 protected:
  std::vector<std::string> Args(std::vector<std::string> extra = {}) {
    std::vector<std::string> argv{PLAYER_EXE, "--data", data};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
  }
  // Presses the control with this caption the way a person does: reads its
  // number off the screen (turning pages until it shows), types the digits,
  // and Enter when a longer number could still follow.
  void Press(PseudoTerminal& t, const std::string& caption) {
    size_t number = 0, count = 0;
    auto pageMarker = [](const std::string& text) {
      std::smatch m;
      return std::regex_search(text, m, std::regex(R"(-- lines \d+-\d+ of \d+ --)")) ? m.str() : std::string();
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
      if (t.WaitFor([&](const ScreenModel& s) { return (number = NumberOn(s, caption, count)) > 0; }, 2)) break;
      const std::string marker = pageMarker(t.Text());
      if (marker.empty()) continue;
      t.Type(" ");
      t.WaitFor([&](const ScreenModel& s) { return pageMarker(s.Text()) != marker; }, 10);
    }
    ASSERT_GT(number, 0u) << "no control \"" << caption << "\" on the screen:\n" << t.Text();
    t.Type(std::to_string(number) + (number * 10 <= count ? "\r" : ""));
    const std::string said = "(" + std::to_string(number) + ") " + caption;
    ASSERT_TRUE(t.WaitFor([&](const ScreenModel& s) {
      return s.Shows("choice: " + said.substr(0, 60)) || s.Shows("typing into " + said.substr(0, 60));
    })) << said << "\n" << t.Text();
    // The choice is logged before the click: let the frame after it come, so
    // the next press reads numbers of the new view.
    const std::string logged = t.Text();
    t.WaitFor([&](const ScreenModel& s) { return s.Text() != logged; }, 5);
  }
  // The title and the bar in the top rows, and nothing ever scrolled.
  void ExpectHeaderInView(PseudoTerminal& t, const std::string& when) {
    const std::string text = t.Text();
    EXPECT_EQ(text.rfind("Sorva player - ", 0), 0u) << when << "\n" << text;
    EXPECT_EQ(t.Scrolls(), 0) << when << "\n" << text;
  }
  TempDir tmp;
  std::string data = tmp / "data";
};

TEST_F(PlayerScreen, AtEightyByTwentyFourTheHeaderStaysAndEveryControlCanBeReached) {
  PseudoTerminal t(Args({"--stay"}), 24, 80);
  ASSERT_TRUE(t.Started());
  ASSERT_TRUE(t.WaitForText("Network diagnostics on/off")) << t.Text();
  // After the start-up the header tells what the game does.
  EXPECT_TRUE(t.WaitForText("Sorva player - in the game")) << t.Text();
  EXPECT_TRUE(t.WaitForText("the game runs (SampleGame.Entry)")) << t.Text();
  EXPECT_FALSE(t.Text().find("loading code modules") != std::string::npos) << t.Text();

  // Two stacked boxes: more than fits, ten controls, the mask captioned.
  Press(t, "Message box");
  ASSERT_TRUE(t.WaitForText("(1) outside the box")) << t.Text();
  Press(t, "Another");
  ASSERT_TRUE(t.WaitForText("keys: 1-10 press")) << t.Text();
  ExpectHeaderInView(t, "two stacked boxes");
  t.Type("10");  // two digits; nothing can follow 10
  ASSERT_TRUE(t.WaitForText("choice: (10) Network log")) << t.Text();
  Press(t, "Copy");  // copies and closes the log
  EXPECT_TRUE(t.WaitForText("host: clipboard holds ")) << t.Text();
  Press(t, "Close");
  ExpectHeaderInView(t, "after the boxes");

  // Link icons are captioned by their link, and a press says what the host recorded.
  Press(t, "Preserve box");
  Press(t, "Facebook link");
  EXPECT_TRUE(t.WaitForText("host: link recorded (not opened): https://facebook.example.invalid/")) << t.Text();
  Press(t, "Close");

  // The consent screen can be agreed to: its toggle is a control.
  Press(t, "Consent screen");
  ASSERT_TRUE(t.WaitForText("[ ] I have read and accept both documents")) << t.Text();
  Press(t, "I have read and accept both documents");
  ASSERT_TRUE(t.WaitForText("[x] I have read and accept both documents")) << t.Text();
  Press(t, "Agree");
  EXPECT_TRUE(t.WaitForText("Sample game: open a dialog")) << t.Text();

  // The login panel's fields take typing; a valid number enables "Send code".
  Press(t, "Login panel");
  ASSERT_TRUE(t.WaitForText("(-) Send code")) << t.Text();
  Press(t, "Mobile number");
  t.Type("13800138000\r");
  EXPECT_TRUE(t.WaitForText("Mobile number: 13800138000")) << t.Text();
  EXPECT_TRUE(t.WaitFor([](const ScreenModel& s) {
    size_t count;
    return NumberOn(s, "Send code", count) > 0;
  })) << t.Text();
  Press(t, "Check code");
  t.Type("12x\x7f" "34\r");  // Backspace takes the x back
  EXPECT_TRUE(t.WaitForText("Check code: 1234")) << t.Text();
  ExpectHeaderInView(t, "the login panel");

  t.Type("q");
  EXPECT_EQ(t.Wait(), 0) << t.Text();
  const std::string last = t.Text();
  EXPECT_NE(last.find("done: initial scene entered: SampleGame.Entry started; then you quit with q"), std::string::npos)
      << last;
  // The last frame shows no key hints.
  EXPECT_EQ(last.find("keys:"), std::string::npos) << last;
  EXPECT_EQ(t.Scrolls(), 0) << last;
}

TEST_F(PlayerScreen, QDuringTheStartUpSaysThatYouQuit) {
  PseudoTerminal t(Args(), 24, 80);
  ASSERT_TRUE(t.WaitForText("Sorva player - start screen")) << t.Text();
  t.Type("q");
  EXPECT_EQ(t.Wait(), 130) << t.Text();
  EXPECT_TRUE(t.WaitForText("stopped: you quit with q during the start-up")) << t.Text();
  EXPECT_FALSE(t.Text().find("Ctrl-C") != std::string::npos) << t.Text();
}

// A game that quits says so, and which page it would open.
TEST_F(PlayerScreen, AGameThatQuitsSaysSoAndWhichPageItWouldOpen) {
  struct Case {
    std::vector<std::string> presses;
    std::string verdict;
  };
  const Case cases[] = {
      {{"Consent screen", "Refuse", "Quit"}, "done: the game quit and opens no page"},
      {{"Game failed box", "Reinstall"}, "done: the game quit; it would open https://"},
  };
  for (const auto& c : cases) {
    PseudoTerminal t(Args({"--stay"}), 40, 120);
    ASSERT_TRUE(t.WaitForText("Network diagnostics on/off")) << t.Text();
    for (const auto& caption : c.presses) Press(t, caption);
    EXPECT_EQ(t.Wait(), 0) << t.Text();
    const std::string last = t.Text();
    EXPECT_NE(last.find(c.verdict), std::string::npos) << last;
    EXPECT_EQ(last.find("done: initial scene entered"), std::string::npos) << last;
  }
}

// The recovery panel can be tried, and the in-game diagnostics run every
// kind of check, the game servers too.
TEST_F(PlayerScreen, TheSampleGamesRecoveryPanelAndDiagnosticsRun) {
  PseudoTerminal t(Args({"--stay"}), 50, 120);
  ASSERT_TRUE(t.WaitForText("Network diagnostics on/off")) << t.Text();
  Press(t, "Recovery panel on/off");
  EXPECT_TRUE(t.WaitForText("[panel GameButtonPanel")) << t.Text();
  EXPECT_FALSE(t.Text().find("needs downloaded resources") != std::string::npos) << t.Text();
  Press(t, "Recovery panel on/off");
  Press(t, "Network diagnostics on/off");
  Press(t, "Net Test");
  ASSERT_TRUE(t.WaitForText("Server Connect Test")) << t.Text();
  Press(t, "Start");
  // Each kind's row ends with its result; the game servers' last.
  EXPECT_TRUE(t.WaitFor([](const ScreenModel& s) { return ShowsInOrder(s, "Server Connect Test", "Success"); }))
      << t.Text();

  // Repair restarts the game in place: once it is back, the header names the
  // game, not a start-up waiting for the network.
  Press(t, "Recovery panel on/off");
  Press(t, "Repair");
  Press(t, "Yes");
  ASSERT_TRUE(t.WaitFor([](const ScreenModel& s) {
    return ShowsInOrder(s, ") Yes\n", "console: sample game: dialog menu shown");
  })) << t.Text();
  EXPECT_TRUE(t.WaitForText("0.95  the game runs (SampleGame.Entry)")) << t.Text();
  EXPECT_FALSE(t.Text().find("waiting for network") != std::string::npos) << t.Text();
}

}  // namespace
