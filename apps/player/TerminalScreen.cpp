/*
 * Draws the player's state either as a full-screen frame that is rewritten in place or, without
 * redraw, as plain lines that appear once each. Show stores the state; in redraw mode it hands
 * over to Redraw, which fits bar, view, log and key line into the terminal's size, and in plain
 * mode it prints only what is new. Line feeds the log or prints directly, and the page methods
 * only move a counter that Redraw brings into range. Finish is the last step: it draws a closing
 * frame, shows the cursor again and leaves the verdict below.
 */
#include "apps/player/TerminalScreen.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/ui/Utf8.h"

namespace SorvaPlayer {
namespace {

constexpr size_t kLogLines = 8;     // kept for the screen
constexpr size_t kLogShown = 4;     // shown when the view leaves room
constexpr double kStillEvery = 5;   // plain mode: seconds between lines of a long step

std::string Fixed2(float v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A progress bar of the text view: "[###.....]  40%".
bool IsBarLine(const std::string& line) {
  // Between the brackets only '#' and '.' may stand: the first other character must be the closing
  // bracket itself. A heading such as "[panel X]" fails at its "p".
  size_t close = line.find(']');
  return line.size() > 2 && line[0] == '[' && close != std::string::npos &&
         line.find_first_not_of("#.", 1) == close && line.back() == '%';
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Columns a character takes: two for the wide scripts (CJK, Hangul, full-width forms).
int Columns(char32_t c) {
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                    (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x20000;
  return wide ? 2 : 1;
}

// At most `width` columns of a line, so the terminal never wraps it.
std::string Fit(const std::string& line, int width) {
  int used = 0;
  size_t i = 0;
  while (i < line.size()) {
    size_t next = i;
    const char32_t c = Platform::Utf8::Next(line, next);
    // Cuts between characters, not inside one. With a width of 5, two wide characters take 4
    // columns and a third would reach 6, so the line ends after the second and one column stays
    // free.
    if (used + Columns(c) > width) return line.substr(0, i);
    used += Columns(c);
    i = next;
  }
  return line;
}

// The view without panels that show nothing (a menu that stepped aside).
std::vector<std::string> ViewLines(const std::string& view) {
  std::vector<std::string> lines;
  for (const auto& line : SplitLines(view)) {
    // A heading followed directly by another heading has no content, so the earlier one is removed
    // when the next arrives. The last heading has no successor and is checked after the loop.
    if (!lines.empty() && lines.back().rfind("[panel ", 0) == 0 && line.rfind("[panel ", 0) == 0) lines.pop_back();
    lines.push_back(line);
  }
  if (!lines.empty() && lines.back().rfind("[panel ", 0) == 0) lines.pop_back();
  return lines;
}

// Names the stage for the value at position end - 1, looking only at values up to there. Show can
// thus label each earlier value as it was when reached, while StageName passes the full length.
std::string StageAt(const std::vector<float>& progress, size_t end) {
  // Thresholds are the bar's fixed values; compare with a little slack. Each
  // names what runs once the bar has that value.
  struct Stage {
    float at;
    const char* name;
  };
  static const Stage stages[] = {
      {0.02f, "probing the SSO servers"}, {0.05f, "asking the SSO server"},  {0.08f, "SSO query answered"},
      {0.10f, "checking local data"},     {0.15f, "local data ready"},       {0.20f, "checking for an update"},
      {0.30f, "reading the patch list"},  {0.40f, "patch list read"},        {0.45f, "downloading patch"},
      {0.50f, "decrypting patch"},        {0.55f, "applying patch"},         {0.60f, "checking patched data"},
      {0.65f, "patched data ready"},      {0.80f, "saving new data"},        {0.90f, "loading code"},
      {0.95f, "loading code modules"},
  };
  if (end == 0) return "waiting for network";
  const float v = progress[end - 1];
  // 0.65 also begins the full download: on that road no patch was applied.
  if (std::fabs(v - 0.65f) < 0.001f &&
      std::none_of(progress.begin(), progress.begin() + static_cast<long>(end) - 1,
                   [](float p) { return std::fabs(p - 0.60f) < 0.001f; }))
    return "downloading the whole data";
  // The last entry not above the value wins, so the table must stay in ascending order. 0.43 gives
  // "patch list read"; a value below the first entry keeps the default.
  const char* name = "waiting for network";
  for (const auto& s : stages)
    if (v + 0.001f >= s.at) name = s.name;
  return name;
}

}  // namespace

std::string StageName(const std::vector<float>& progress) { return StageAt(progress, progress.size()); }

// A box is a panel with at least one numbered button; panels with text alone are dropped. "No
// network" over "(1) Retry" becomes "No network | (1) Retry". Callers compare these strings to
// recognise a box, so a different number or text makes it a new one.
std::vector<std::string> TerminalScreen::Boxes(const std::string& view) {
  std::vector<std::string> boxes;
  std::string texts, buttons;
  auto flush = [&] {
    if (!buttons.empty()) boxes.push_back(texts + " |" + buttons);
    texts.clear();
    buttons.clear();
  };
  bool diagnostics = false;
  for (const auto& raw : SplitLines(view)) {
    if (raw.rfind("[panel ", 0) == 0) {
      flush();
      // The network diagnostics screen stays beside the start-up; it is not
      // a box that waits for an answer.
      diagnostics = raw.rfind("[panel HybridUI_NetTestPanel", 0) == 0;
      continue;
    }
    if (diagnostics) continue;
    std::string line = Trim(raw);
    // Bar lines are left out, or a moving bar would change the box's text and make it look new
    // each time.
    if (line.empty() || IsBarLine(line)) continue;
    if (line[0] == '(' && line.find(") ") != std::string::npos)
      buttons += " " + line;
    else
      texts += (texts.empty() ? "" : " ") + line;
  }
  flush();
  return boxes;
}

TerminalScreen::TerminalScreen(std::FILE* out, bool redraw, int rows, int cols)
    : _out(out), _redraw(redraw), _rows(rows), _cols(cols) {
  if (_redraw) std::fputs("\x1b[?25l\x1b[2J", _out);  // hide the cursor, clear once
}

TerminalScreen::~TerminalScreen() { Finish(); }

void TerminalScreen::Show(const ScreenState& state) {
  if (_finished) return;
  // Compared with the previous state, so this must run before the state is replaced. More or fewer
  // values, or a clock that went back, mean a new step, and the wait for a "still" line starts
  // over.
  if (state.progress.size() != _state.progress.size() || state.stageSeconds < _state.stageSeconds)
    _nextStill = kStillEvery;
  _state = state;
  if (_redraw) return Redraw();
  for (; _progressShown < state.progress.size(); ++_progressShown) {
    float v = state.progress[_progressShown];
    std::fprintf(_out, "progress %s %s\n", Fixed2(v).c_str(), StageAt(state.progress, _progressShown + 1).c_str());
  }
  // The loop below moves the mark past the present time, so a long gap gives one line and not
  // several. At 12 seconds with the mark at 5, one line is printed and the mark goes to 15.
  if (!state.activity.empty() && state.stageSeconds >= _nextStill) {
    const std::string stage = state.stage.empty() ? StageName(state.progress) : state.stage;
    std::fprintf(_out, "  still %s: %s\n", stage.c_str(), state.activity.c_str());
    while (_nextStill <= state.stageSeconds) _nextStill += kStillEvery;
  }
  std::set<std::string> open;
  for (const auto& box : Boxes(state.view)) {
    if (!_openBoxes.count(box)) std::fprintf(_out, "box: %s\n", box.c_str());
    open.insert(box);
  }
  // Replaced, not extended: a box that closed and opens again is announced again.
  _openBoxes = std::move(open);
  std::fflush(_out);
}

void TerminalScreen::Line(const std::string& text) {
  // After Finish the frame is no longer redrawn, so late lines go straight to the output, as in
  // plain mode.
  if (!_redraw || _finished) {
    std::fprintf(_out, "%s\n", text.c_str());
    std::fflush(_out);
    return;
  }
  _log.push_back(text);
  while (_log.size() > kLogLines) _log.pop_front();
  Redraw();
}

void TerminalScreen::NextPage() {
  if (_finished) return;
  ++_page;
  Redraw();
}

void TerminalScreen::PreviousPage() {
  if (_finished) return;
  --_page;
  Redraw();
}

// Sizes given to the constructor win. Otherwise the terminal is asked at every call, so a resized
// window is followed at the next redraw; 24 by 80 stands in when there is no usable answer.
void TerminalScreen::Size(int& rows, int& cols) const {
  rows = _rows;
  cols = _cols;
  winsize ws{};
  if ((rows <= 0 || cols <= 0) && ioctl(fileno(_out), TIOCGWINSZ, &ws) == 0) {
    if (rows <= 0) rows = ws.ws_row;
    if (cols <= 0) cols = ws.ws_col;
  }
  if (rows <= 0) rows = 24;
  if (cols <= 0) cols = 80;
}

void TerminalScreen::Redraw() {
  if (!_redraw) return;
  int rows = 0, cols = 0;
  Size(rows, cols);
  // The last row stays empty: a line feed there would scroll the frame. The
  // last frame leaves room for the verdict below it.
  const int height = std::max(rows - 1 - _reserved, 8);

  float v = _state.progress.empty() ? 0.0f : _state.progress.back();
  // 80 columns give a bar of 30 cells, and a value of 0.40 fills 12 of them. The value has to lie
  // between 0 and 1, since both parts become string lengths.
  const int cells = std::clamp(cols / 2 - 10, 10, 40), filled = static_cast<int>(std::lround(v * cells));
  std::vector<std::string> top{
      "Sorva player - " + (_state.title.empty() ? std::string("start screen") : _state.title),
      "[" + std::string(filled, '#') + std::string(cells - filled, '.') + "] " + Fixed2(v) + "  " +
          (_state.stage.empty() ? StageName(_state.progress) : _state.stage),
      _state.activity.empty() ? "" : "  " + _state.activity};

  std::vector<std::string> view = ViewLines(_state.view);
  if (view.empty()) view.push_back("(nothing on screen yet)");
  // Title, bar and figures, a blank line and the key line are always there;
  // the log gives way to the view down to one line.
  const int room = height - static_cast<int>(top.size()) - 2;
  // With 24 rows and nothing reserved, room is 18. A view of 16 lines leaves 2 log lines; one of
  // 30 lines presses the log down to 1 and gets 17 rows.
  const int wantLog = static_cast<int>(std::min(_log.size(), kLogShown));
  const int logShown = std::clamp(std::min(wantLog, room - static_cast<int>(view.size())), std::min(wantLog, 1), wantLog);
  const int viewRoom = std::max(room - logShown, 2);

  std::vector<std::string> shownView;
  std::string pageHint;
  if (static_cast<int>(view.size()) <= viewRoom) {
    shownView = view;
    _page = 0;
  } else {
    // One row goes to the "lines" marker; viewRoom is at least 2, so the division below is by at
    // least 1. For 30 lines in 17 rows, each page has 16 and there are 2 pages.
    const int perPage = viewRoom - 1;
    const int pages = (static_cast<int>(view.size()) + perPage - 1) / perPage;
    // The counter may have run past either end. Adding pages before the second remainder handles
    // negatives: -1 of 3 pages becomes 2, the last one.
    _page = ((_page % pages) + pages) % pages;
    const int from = _page * perPage, to = std::min(from + perPage, static_cast<int>(view.size()));
    shownView.assign(view.begin() + from, view.begin() + to);
    shownView.push_back("  -- lines " + std::to_string(from + 1) + "-" + std::to_string(to) + " of " +
                        std::to_string(view.size()) + " --");
    pageHint = "Space more";
  }

  std::vector<std::string> frame = top;
  frame.insert(frame.end(), shownView.begin(), shownView.end());
  frame.push_back("");
  for (auto it = _log.end() - logShown; it != _log.end(); ++it) frame.push_back("  " + *it);
  std::string keys = _finished ? std::string() : _state.keys;
  if (!keys.empty() && !pageHint.empty()) {
    const size_t quit = keys.rfind(", q quit");
    keys.insert(quit == std::string::npos ? keys.size() : quit, ", " + pageHint);
  }
  frame.push_back(keys);

  std::string text;
  for (const auto& line : frame) text += Fit(line, cols - 1) + "\n";
  // Show runs every frame; an unchanged picture is not sent again.
  if (text == _lastFrame) return;
  _lastFrame = text;
  // Home, then every line cleared to its end, then the rest of the screen.
  std::string out = "\x1b[H";
  // Lines are overwritten and only their remainder is cleared, which avoids the flicker of wiping
  // the whole screen. The code after the loop removes rows left by a taller frame.
  for (const auto& line : SplitLines(text)) out += line + "\x1b[K\n";
  out += "\x1b[J";
  std::fputs(out.c_str(), _out);
  std::fflush(_out);
}

void TerminalScreen::Finish(const std::string& verdict) {
  if (_finished) return;
  // Set before the redraw, which then leaves the key line blank. It also makes the destructor's
  // call do nothing after an explicit Finish.
  _finished = true;
  if (_redraw) {
    int rows = 0, cols = 0;
    Size(rows, cols);
    int width = 0;
    for (size_t i = 0; i < verdict.size();) width += Columns(Platform::Utf8::Next(verdict, i));
    // Rows the verdict needs, rounded up: 100 columns on an 80-column terminal take 2. Redraw
    // makes the frame that much shorter, so printing the verdict does not scroll its top away.
    _reserved = verdict.empty() ? 0 : std::max(1, (width + cols - 1) / cols);
    Redraw();
    std::fputs("\x1b[?25h", _out);
  }
  if (!verdict.empty()) std::fprintf(_out, "%s\n", verdict.c_str());
  std::fflush(_out);
}

}  // namespace SorvaPlayer
