// The screen's two modes, written into memory.
#include "apps/player/TerminalScreen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {
using SorvaPlayer::ScreenState;
using SorvaPlayer::TerminalScreen;

// A FILE* whose text the test reads back.
class Capture {
 public:
  Capture() : _f(open_memstream(&_buf, &_len)) {}
  ~Capture() {
    if (_f) std::fclose(_f);
    std::free(_buf);
  }
  std::FILE* file() { return _f; }
  std::string Text() {
    std::fflush(_f);
    return std::string(_buf, _len);
  }

 private:
  char* _buf = nullptr;
  size_t _len = 0;
  std::FILE* _f;
};

const std::string kBoxView =
    "[panel StartScreen depth 0]\n"
    "  [########............]  40%\n"
    "[panel MessageBox depth 1]\n"
    "  [HT-007] read part2 p failed\n"
    "  Client error. Please try again later.\n"
    "  (1) Contact support\n"
    "  (2) Try again\n";

TEST(TerminalScreen, BoxesAreThePanelsWithButtonsEachOnOneLine) {
  EXPECT_EQ(TerminalScreen::Boxes(kBoxView),
            std::vector<std::string>{
                "[HT-007] read part2 p failed Client error. Please try again later. | (1) Contact support (2) Try again"});
  EXPECT_TRUE(TerminalScreen::Boxes("[panel StartScreen depth 0]\n  [....]  0%\n").empty());
  // The diagnostics screen's buttons make no box.
  EXPECT_EQ(TerminalScreen::Boxes(kBoxView + std::string("[panel HybridUI_NetTestPanel(Clone) depth 50]\n"
                                                         "  (3) Net Test\n")),
            TerminalScreen::Boxes(kBoxView));
}

TEST(TerminalScreen, PlainModePrintsEachChangeOnce) {
  Capture out;
  {
    TerminalScreen screen(out.file(), false);
    screen.Show({{0.02f}, "", ""});
    screen.Show({{0.02f, 0.05f, 0.08f}, "", ""});  // two new values in one frame
    screen.Show({{0.02f, 0.05f, 0.08f}, kBoxView, ""});
    screen.Show({{0.02f, 0.05f, 0.08f}, kBoxView, ""});  // the same box: no new line
    screen.Line("choice: (2) Try again");
    screen.Show({{0.02f, 0.05f, 0.08f}, "", ""});
    screen.Show({{0.02f, 0.05f, 0.08f}, kBoxView, ""});  // opened again: shown again
  }
  const std::string box =
      "box: [HT-007] read part2 p failed Client error. Please try again later. | (1) Contact support (2) Try again\n";
  EXPECT_EQ(out.Text(),
            "progress 0.02 network reachable\nprogress 0.05 SSO server found\nprogress 0.08 SSO query answered\n" +
                box + "choice: (2) Try again\n" + box);
}

TEST(TerminalScreen, TerminalModeRedrawsInPlaceOnlyWhenSomethingChanged) {
  Capture out;
  TerminalScreen screen(out.file(), true);
  screen.Show({{0.20f}, kBoxView, "keys: 1-2 press a button, q quit"});
  const std::string first = out.Text();
  screen.Show({{0.20f}, kBoxView, "keys: 1-2 press a button, q quit"});
  EXPECT_EQ(out.Text(), first);
  EXPECT_NE(first.find("\x1b[H"), std::string::npos);
  EXPECT_NE(first.find("0.20  checking for an update"), std::string::npos);
  EXPECT_NE(first.find("(2) Try again\x1b[K"), std::string::npos);
  screen.Finish();
  screen.Line("done: initial scene entered");
  EXPECT_NE(out.Text().find("\x1b[?25hdone: initial scene entered\n"), std::string::npos);
}

TEST(TerminalScreen, StageNamesFollowTheBar) {
  EXPECT_EQ(SorvaPlayer::StageName(0.0f), "waiting for network");
  EXPECT_EQ(SorvaPlayer::StageName(0.45f), "downloading patch");
  EXPECT_EQ(SorvaPlayer::StageName(0.95f), "loading code modules");
  EXPECT_EQ(SorvaPlayer::StageName(1.0f), "loading code modules");
}

}  // namespace
