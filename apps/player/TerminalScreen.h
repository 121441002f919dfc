#pragma once
// The host player's screen. On a terminal it redraws the start screen in
// place (a title, the progress bar with the stage name, what a long step is
// doing, the UI tree's text view, the last lines of the log, the keys to
// press), always within the terminal's rows: the title, the bar and the key
// line stay in view, and a view too tall for the rest is shown a page at a
// time. Without a terminal (logs, CI, pipes) it prints one plain line per
// change: each new progress value, each box that opens, each choice and each
// log line, and a line every few seconds while a long step runs.
#include <cstdio>
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace SorvaPlayer {

// What the screen shows in one frame.
struct ScreenState {
  std::vector<float> progress;  // every value the bar took so far, in order
  std::string title;            // what the screen is about; empty: the start screen
  std::string stage;            // beside the bar; empty: the stage the bar's values name
  std::string activity;         // a long step's figures ("1.2 of 3.6 MB received, 12 s"); empty: none
  double stageSeconds = 0;      // how long the current stage has run
  std::string view;             // the UI tree's text view
  std::string keys;             // help line for the keys (terminal only); empty: none
};

// The stage the last of `progress` stands for, named by the road the values
// took: 0.65 begins the full download unless a patch was applied before it.
std::string StageName(const std::vector<float>& progress);

class TerminalScreen {
 public:
  // `redraw`: a terminal that understands cursor movement. `rows`, `cols`:
  // its size, 0 to ask the terminal at each drawing.
  TerminalScreen(std::FILE* out, bool redraw, int rows = 0, int cols = 0);
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  void Show(const ScreenState& state);
  // A line for the log: the console's lines, choices, the final verdict.
  void Line(const std::string& text);
  // The view's pages, when it does not fit (the first again after the last).
  void NextPage();
  void PreviousPage();
  // Draws the last frame without key hints, leaves the terminal below it and
  // prints `verdict` there (the frame leaves it room).
  void Finish(const std::string& verdict = {});

  // The blocks of a text view that hold buttons (message boxes), each on
  // one line: "<texts> | (1) A (2) B".
  static std::vector<std::string> Boxes(const std::string& view);

 private:
  void Redraw();
  void Size(int& rows, int& cols) const;

  std::FILE* _out;
  bool _redraw;
  int _rows, _cols;
  bool _finished = false;
  int _reserved = 0;  // rows the last frame leaves for the verdict
  size_t _progressShown = 0;
  double _nextStill = 0;
  std::set<std::string> _openBoxes;
  ScreenState _state;
  std::deque<std::string> _log;
  std::string _lastFrame;
  int _page = 0;
};

}  // namespace SorvaPlayer
