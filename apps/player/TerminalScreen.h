#pragma once
// The host player's screen. On a terminal it redraws the start screen in
// place (a header, the progress bar with the stage name, the UI tree's text
// view, the last lines of the log, the keys to press). Without a terminal
// (logs, CI, pipes) it prints one plain line per change: each new progress
// value, each box that opens, each choice and each log line.
#include <cstdio>
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace SorvaPlayer {

// What the screen shows in one frame.
struct ScreenState {
  std::vector<float> progress;  // every value the bar took so far, in order
  std::string view;             // the UI tree's text view
  std::string keys;             // help line for the keys (terminal only)
};

// The stage a progress value stands for, as the person watching reads it.
std::string StageName(float progress);

class TerminalScreen {
 public:
  // `redraw`: a terminal that understands cursor movement.
  TerminalScreen(std::FILE* out, bool redraw);
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  void Show(const ScreenState& state);
  // A line for the log: the console's lines, choices, the final verdict.
  void Line(const std::string& text);
  // Leaves the terminal below the last drawing.
  void Finish();

  // The blocks of a text view that hold buttons (message boxes), each on
  // one line: "<texts> | (1) A (2) B".
  static std::vector<std::string> Boxes(const std::string& view);

 private:
  void Redraw();

  std::FILE* _out;
  bool _redraw;
  bool _finished = false;
  size_t _progressShown = 0;
  std::set<std::string> _openBoxes;
  ScreenState _state;
  std::deque<std::string> _log;
  std::string _lastFrame;
};

}  // namespace SorvaPlayer
