// The screen's two modes, written into memory.
#include "apps/player/TerminalScreen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>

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

ScreenState State(std::vector<float> progress, std::string view, std::string keys = {}) {
  ScreenState s;
  s.progress = std::move(progress);
  s.view = std::move(view);
  s.keys = std::move(keys);
  return s;
}

TEST(TerminalScreen, PlainModePrintsEachChangeOnce) {
  Capture out;
  {
    TerminalScreen screen(out.file(), false);
    screen.Show(State({0.02f}, ""));
    screen.Show(State({0.02f, 0.05f, 0.08f}, ""));  // two new values in one frame
    screen.Show(State({0.02f, 0.05f, 0.08f}, kBoxView));
    screen.Show(State({0.02f, 0.05f, 0.08f}, kBoxView));  // the same box: no new line
    screen.Line("choice: (2) Try again");
    screen.Show(State({0.02f, 0.05f, 0.08f}, ""));
    screen.Show(State({0.02f, 0.05f, 0.08f}, kBoxView));  // opened again: shown again
  }
  const std::string box =
      "box: [HT-007] read part2 p failed Client error. Please try again later. | (1) Contact support (2) Try again\n";
  EXPECT_EQ(out.Text(),
            "progress 0.02 probing the SSO servers\nprogress 0.05 asking the SSO server\n"
            "progress 0.08 SSO query answered\n" +
                box + "choice: (2) Try again\n" + box);
}

// A long step says that it runs: a line every few seconds of the step, with
// the figures of that moment; a new stage starts the count again.
TEST(TerminalScreen, PlainModeSaysEveryFewSecondsThatALongStepRuns) {
  Capture out;
  {
    TerminalScreen screen(out.file(), false);
    const std::vector<float> full{0.02f, 0.05f, 0.08f, 0.10f, 0.15f, 0.20f, 0.30f, 0.40f, 0.65f};
    for (double t : {0.5, 2.0, 4.9, 5.0, 7.0, 10.2, 12.0}) {
      ScreenState s = State(full, "");
      s.stageSeconds = t;
      s.activity = "of 3.8 MB, " + std::to_string(static_cast<int>(t)) + " s";
      screen.Show(s);
    }
    ScreenState next = State({0.02f, 0.05f, 0.08f, 0.10f, 0.15f, 0.20f, 0.30f, 0.40f, 0.65f, 0.80f}, "");
    next.stageSeconds = 6;
    next.activity = "6 s";
    screen.Show(next);  // a new stage: its first line after 5 s of it
  }
  const std::string text = out.Text();
  EXPECT_NE(text.find("progress 0.65 downloading the whole data\n"
                      "  still downloading the whole data: of 3.8 MB, 5 s\n"
                      "  still downloading the whole data: of 3.8 MB, 10 s\n"
                      "progress 0.80 saving new data\n"
                      "  still saving new data: 6 s\n"),
            std::string::npos)
      << text;
}

// The lines of the last frame drawn, as the terminal shows them.
std::vector<std::string> LastFrame(const std::string& out) {
  const size_t home = out.rfind("\x1b[H");
  std::vector<std::string> lines;
  std::string rest = out.substr(home + 3);
  for (size_t nl; (nl = rest.find("\x1b[K\n")) != std::string::npos; rest.erase(0, nl + 4))
    lines.push_back(rest.substr(0, nl));
  return lines;
}

TEST(TerminalScreen, TerminalModeRedrawsInPlaceOnlyWhenSomethingChanged) {
  Capture out;
  TerminalScreen screen(out.file(), true, 24, 80);
  screen.Show(State({0.20f}, kBoxView, "keys: 1-2 press, q quit"));
  const std::string first = out.Text();
  screen.Show(State({0.20f}, kBoxView, "keys: 1-2 press, q quit"));
  EXPECT_EQ(out.Text(), first);
  EXPECT_NE(first.find("\x1b[H"), std::string::npos);
  EXPECT_NE(first.find("0.20  checking for an update"), std::string::npos);
  EXPECT_NE(first.find("(2) Try again\x1b[K"), std::string::npos);
  EXPECT_NE(first.find("keys: 1-2 press, q quit\x1b[K"), std::string::npos);
  screen.Finish("done: initial scene entered");
  EXPECT_NE(out.Text().find("\x1b[?25hdone: initial scene entered\n"), std::string::npos);
  // The last frame shows no key hints.
  for (const auto& line : LastFrame(out.Text())) EXPECT_EQ(line.find("keys:"), std::string::npos) << line;
}

// A view taller than the terminal is paged: the title, the bar and the key
// line stay, no line is wider than the terminal, and Space turns the page.
TEST(TerminalScreen, TheFrameFitsTheTerminalAndATallViewIsPaged) {
  std::string view;
  for (int box = 0; box < 3; ++box) view += kBoxView;
  view += "  " + std::string(200, 'w') + "\n";
  Capture out;
  TerminalScreen screen(out.file(), true, 24, 80);
  for (int i = 0; i < 6; ++i) screen.Line("console: line " + std::to_string(i));
  screen.Show(State({0.20f}, view, "keys: 1-6 press, q quit"));
  auto frame = LastFrame(out.Text());
  ASSERT_LE(frame.size(), 23u);  // the bottom row stays free, so nothing scrolls
  EXPECT_EQ(frame.front(), "Sorva player - start screen");
  EXPECT_NE(frame[1].find("0.20  checking for an update"), std::string::npos);
  EXPECT_EQ(frame.back(), "keys: 1-6 press, Space more, q quit");
  for (const auto& line : frame) EXPECT_LE(line.size(), 79u) << line;
  const auto marker = std::find_if(frame.begin(), frame.end(),
                                   [](const std::string& l) { return l.find("-- lines 1-") != std::string::npos; });
  ASSERT_NE(marker, frame.end());
  screen.NextPage();
  auto second = LastFrame(out.Text());
  EXPECT_EQ(second.front(), "Sorva player - start screen");
  EXPECT_TRUE(std::any_of(second.begin(), second.end(),
                          [](const std::string& l) { return l.find("-- lines 1-") == std::string::npos &&
                                                            l.find("-- lines ") != std::string::npos; }));
  // A frame that fits has no pages and no page key; a long step's figures
  // stand under the bar.
  ScreenState fits = State({0.20f}, kBoxView, "keys: 1-2 press, q quit");
  fits.activity = "1.0 MB of 4.3 MB received, 3 s";
  screen.Show(fits);
  auto third = LastFrame(out.Text());
  EXPECT_EQ(third.back(), "keys: 1-2 press, q quit");
  EXPECT_EQ(third[2], "  1.0 MB of 4.3 MB received, 3 s");
}

TEST(TerminalScreen, StagesAreNamedByTheRoadTheBarTook) {
  using SorvaPlayer::StageName;
  const std::vector<float> patchRoad{0.02f, 0.05f, 0.08f, 0.10f, 0.15f, 0.20f, 0.30f, 0.40f,
                                     0.45f, 0.50f, 0.55f, 0.60f, 0.65f};
  const std::vector<float> fullRoad{0.02f, 0.05f, 0.08f, 0.10f, 0.15f, 0.20f, 0.30f, 0.40f, 0.65f};
  EXPECT_EQ(StageName({}), "waiting for network");
  EXPECT_EQ(StageName({0.02f}), "probing the SSO servers");
  EXPECT_EQ(StageName(patchRoad), "patched data ready");
  EXPECT_EQ(StageName(fullRoad), "downloading the whole data");
  EXPECT_EQ(StageName({0.02f, 0.05f, 0.08f, 0.10f, 0.15f, 0.20f, 0.90f, 0.95f}), "loading code modules");
  auto withEnd = patchRoad;
  withEnd.push_back(0.80f);
  EXPECT_EQ(StageName(withEnd), "saving new data");
}

}  // namespace
